#pragma once

#include "engine/Bitmap.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

// Direct JPEG decoding and encoding for the common case of stamping a colour JPEG: the photo
// is decoded once into memory and encoded straight from there, turned upright row strip by
// row strip while it is written, so the copy costs little more than decoding and encoding.
// Engine-internal.
namespace orvane::jpeg {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How much finer luma is sampled than chroma: (2, 1) is 4:2:2, (2, 2) 4:2:0, (1, 1) 4:4:4.
struct Sampling {
    int horizontal = 1;
    int vertical = 1;
};

struct Decoded {
    Bitmap pixels;     // RGB as stored (orientation not applied)
    Sampling sampling; // of the source
    std::string icc;   // the embedded profile; empty when none
};

// Whether the file starts like a JPEG.
bool looksLikeJpeg(const std::filesystem::path& file);

// The first image of a colour (YCbCr or RGB) JPEG. Nothing for other JPEGs (grey, CMYK), which
// the general path converts. Throws Failure when the file cannot be opened or decoded.
std::optional<Decoded> decodeColour(const std::filesystem::path& file);

// The upright size of `stored` under EXIF orientation `orientation` (anything but 2..8 is 1).
int uprightWidth(const Bitmap& stored, int orientation);
int uprightHeight(const Bitmap& stored, int orientation);

// A copy of the upright picture's pixels from (x, y), `width` by `height`, inside the picture.
Bitmap uprightRegion(const Bitmap& stored, int orientation, int x, int y, int width, int height);

struct EncodeOptions {
    int quality = 95;
    Sampling sampling; // as seen on the upright picture
};

// Encoded bytes, in the encoder's own buffer.
struct Encoded {
    std::unique_ptr<std::uint8_t, void (*)(void*)> data{nullptr, &std::free};
    std::size_t size = 0;

    std::span<const std::uint8_t> span() const { return {data.get(), size}; }
};

// `stored` turned upright and encoded without metadata, with `patch` (RGB, upright pixels)
// put in place at (patchX, patchY). Throws Failure.
Encoded encodeUpright(const Bitmap& stored, int orientation, const Bitmap& patch, int patchX,
                      int patchY, const EncodeOptions& options);

} // namespace orvane::jpeg
