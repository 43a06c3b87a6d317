#pragma once

#include "engine/Bitmap.h"
#include "engine/jpeg/Encoded.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Direct JPEG decoding and encoding for the common case of stamping a colour JPEG: the photo's
// YCbCr samples are decoded once into memory and encoded straight from there, turned upright
// strip by strip while they are written, with only the mark's rectangle converted to RGB and
// back. The copy costs little more than decoding and encoding. Engine-internal.
namespace orvane::jpeg {

// One component of a decoded JPEG: samples as stored, rows `stride` bytes apart; `width` by
// `height` are valid, the rest is the codec's padding.
struct Plane {
    std::shared_ptr<std::uint8_t[]> data;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;

    std::uint8_t* row(int y) const { return data.get() + static_cast<std::size_t>(y) * stride; }
};

// A colour JPEG decoded to its YCbCr samples, as the file holds them: no upsampling and no
// colour conversion, so re-encoding it changes nothing but what is drawn on it.
struct Raw {
    int width = 0;
    int height = 0;
    Plane planes[3];
    int horizontal[3] = {1, 1, 1}; // sampling factors
    int vertical[3] = {1, 1, 1};
    std::string icc; // the embedded profile; empty when none
};

// The YCbCr samples of a JPEG with luma sampled once or twice as finely as chroma on each axis
// (4:4:4, 4:2:2, 4:2:0, 4:4:0). Nothing for any other JPEG (grey, CMYK, RGB, exotic sampling),
// which the general path converts. Throws Failure when the file cannot be decoded.
std::optional<Raw> decodeRaw(std::span<const std::uint8_t> file);

// What a JPEG's header says, read without decoding a pixel.
struct Header {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> exif; // the first EXIF block after its "Exif\0\0"; empty if none
};

// The header of the JPEG `file`. Throws Failure when it is damaged.
Header readHeader(std::span<const std::uint8_t> file);

// The upright size under EXIF orientation `orientation` (anything but 2..8 is 1).
int uprightWidth(const Raw& raw, int orientation);
int uprightHeight(const Raw& raw, int orientation);

// Replacement samples for a rectangle of the upright picture, per component, made by drawing
// on the rectangle's RGB pixels. Samples whose pixels the drawing left alone keep their value.
struct Patch {
    struct Part {
        int x = 0; // in the component's upright sample grid
        int y = 0;
        Plane samples;
    };
    Part parts[3];
    bool empty = true;
};

// Draws on the upright RGB pixels of the rectangle (x, y, width, height) with `draw`, which
// receives them as a Bitmap whose (0, 0) is (x, y), and returns the changed samples. The
// rectangle is widened to whole chroma samples.
Patch patch(const Raw& raw, int orientation, int x, int y, int width, int height,
            const std::function<void(Bitmap& pixels, int left, int top)>& draw);

// `raw` turned upright (lossless for the samples, chroma sampling turned with the picture),
// `patch` put in place, encoded at `quality` without metadata. Throws Failure.
Encoded encodeUpright(const Raw& raw, int orientation, const Patch& patch, int quality);

} // namespace orvane::jpeg
