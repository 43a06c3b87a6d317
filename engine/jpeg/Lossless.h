#pragma once

#include "engine/Bitmap.h"
#include "engine/jpeg/Codec.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

// Stamping a JPEG without re-encoding it: the copy is the photo's own compressed data, turned
// upright by lossless transforms of its coefficient blocks, everywhere except the blocks the
// mark touches. Those are decoded (with a margin, so chroma upsampling sees the same
// neighbours as a whole decode), drawn on, and encoded again with the photo's own quantisation
// tables and sampling. Engine-internal.
namespace orvane::jpeg {

struct Lossless {
    Encoded jpeg; // without metadata
    std::string icc;
    int width = 0; // upright
    int height = 0;
    // The copy at an eighth of its size, from its blocks' averages: what a decoder scaling
    // by 1/8 gives, without decoding the copy again.
    Bitmap eighth;
};

// A rectangle of the upright picture, in pixels.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool empty() const { return width <= 0 || height <= 0; }
};

// Whether a photo of this stored size and MCU can be turned by EXIF `orientation` without
// moving a partial edge block to the top or left, where it cannot stay partial.
bool perfectlyTurnable(int width, int height, int mcuWidth, int mcuHeight, int orientation);

// The copy of the colour (YCbCr) or grey JPEG `file`, turned upright for EXIF `orientation`,
// with `draw` applied to the upright RGB pixels around the box that `boxFor` gives for the
// upright size; `draw` receives them as a Bitmap whose (0, 0) is (left, top) of the picture.
// Baseline or progressive as the photo was. Nothing when the photo cannot take this path:
// another colour space or sampling, a turn that is not perfect for its size, or more
// coefficients than are held in memory at once. Throws Failure when the file cannot be read.
std::optional<Lossless>
stampLosslessly(std::span<const std::uint8_t> file, int orientation,
                const std::function<Box(int width, int height)>& boxFor,
                const std::function<void(Bitmap& pixels, int left, int top)>& draw);

} // namespace orvane::jpeg
