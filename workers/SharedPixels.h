#pragma once

#include "engine/Bitmap.h"
#include "workers/UniqueFd.h"

#include <optional>

// Pixels travel between a worker and the program in a sealed memory file, not through the
// socket: the worker writes them once and seals the file; the program maps it read-only.
namespace orvane::workers {

// The bitmap's pixels, rows packed, in a memory file sealed against any further change.
// Empty when the file cannot be made.
UniqueFd sharePixels(const Bitmap& bitmap);

// The pixels of a file from sharePixels, mapped privately without a copy, once it is known to be
// sealed and exactly as large as the sizes it comes with, which are checked against the photo
// limits. Nothing for anything else: the sender is not trusted.
std::optional<Bitmap> mapSharedPixels(int fd, int width, int height, int channels);

} // namespace orvane::workers
