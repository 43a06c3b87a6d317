#pragma once

#include "engine/jpeg/Codec.h"

#include <cstdint>
#include <span>

namespace orvane::jpeg {

// A small copy of `jpeg` that fits in `side` by `side`, as a JPEG at `quality`: the picture is
// decoded at a fraction of its size and averaged down. Throws Failure.
Encoded thumbnail(std::span<const std::uint8_t> jpeg, int side, int quality);

// The same from RGB pixels already at hand, such as a picture's block averages.
Encoded thumbnail(const Bitmap& rgb, int side, int quality);

} // namespace orvane::jpeg
