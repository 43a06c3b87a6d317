#pragma once

#include "engine/Bitmap.h"
#include "workers/UniqueFd.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Pixels and bytes travel between a worker and the program in sealed memory files, not through
// the socket: the writer fills the file once and seals it; the reader checks the seals and maps
// it, so what it checked cannot change under it.
namespace orvane::workers {

// The bitmap's pixels, rows packed, in a memory file sealed against any further change.
// Empty when the file cannot be made.
UniqueFd sharePixels(const Bitmap& bitmap);

// The pixels of a file from sharePixels, mapped privately without a copy, once it is known to be
// sealed and exactly as large as the sizes it comes with, which are checked against the photo
// limits. Nothing for anything else: the sender is not trusted.
std::optional<Bitmap> mapSharedPixels(int fd, int width, int height, int channels);

// The bytes in a sealed memory file; empty when the file cannot be made.
UniqueFd shareBytes(std::span<const std::uint8_t> bytes);

// The bytes of a file from shareBytes, at most `maxSize` of them. Nothing for anything else.
std::optional<std::string> sharedBytes(int fd, std::size_t maxSize);

} // namespace orvane::workers
