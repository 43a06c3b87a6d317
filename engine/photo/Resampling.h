#pragma once

#include "engine/Bitmap.h"

namespace orvane {

// `source` resampled to exactly `width` by `height` pixels, each axis on its own: a reduction
// averages the source pixels each output pixel covers, by the share it covers (no aliasing,
// however large the factor); an enlargement interpolates linearly between pixel centres. The
// result has the source's channels (RGB, or premultiplied RGBA, which stays premultiplied) in
// tightly packed rows. Empty for an empty or unsupported source or a size under one pixel.
Bitmap resampled(const Bitmap& source, int width, int height);

// How resampled pixels are laid out in memory.
enum class PixelOrder {
    source, // the source's own channels
    // Four bytes blue, green, red, alpha (opaque for an RGB source): the 32-bit layout that
    // 2-D drawing libraries on little-endian machines keep, so it can be drawn without a copy.
    bgra,
};

// `source` resampled as above into `target`'s pixels, at its width and height, keeping its
// stride. `target` needs the source's channels for `PixelOrder::source`, four for `bgra`;
// false, and nothing written, when it does not have them or the source is unsupported.
bool resampleInto(const Bitmap& source, Bitmap& target, PixelOrder order);

} // namespace orvane
