#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane {

// 8-bit RGB pixels, rows `stride` bytes apart.
struct RgbPixels {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
};

struct HeicOptions {
    double quality = 0.95;          // 0..1, as the app's JPEG quality
    std::string icc;                // the pixels' ICC profile; none when empty
    std::vector<std::uint8_t> exif; // TIFF-structured EXIF block; none when empty
    std::string xmp;                // XMP packet; none when empty
};

struct HeicFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A HEIC file (HEVC, 4:2:0) of `pixels` with the options' profile and metadata, as bytes.
// Throws HeicFailure.
std::vector<std::uint8_t> encodeHeic(const RgbPixels& pixels, const HeicOptions& options);

} // namespace orvane
