#pragma once

#include "engine/CopyChoices.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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

// How a HEIC picture's RGB values are coded: colour primaries and transfer characteristics, by
// their code points in the video standards (1 is BT.709, 9 BT.2020; 13 is sRGB, 16 PQ, 18 HLG).
struct HeicCoding {
    int primaries = 1;
    int transfer = 13;

    bool operator==(const HeicCoding&) const = default;
};

struct HeicOptions {
    double quality = copyQuality;   // 0..1
    std::string icc;                // the pixels' ICC profile; none when empty
    std::vector<std::uint8_t> exif; // TIFF-structured EXIF block; none when empty
    std::string xmp;                // XMP packet; none when empty
    HeicCoding coding;              // of the RGB rows given
};

struct HeicFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Fills `count` rows of 8-bit RGB, from row `first` on, into `rows` (`stride` bytes apart).
using RgbRows = std::function<void(int first, int count, std::uint8_t* rows, std::size_t stride)>;

// A HEIC file (HEVC, 4:2:0, full-range BT.601 YCbCr, the options' coding) of a `width` by `height`
// picture whose rows come from `rows` in order, with the options' profile and metadata, as bytes.
// The picture is never held as RGB: it goes to the encoder's planes a strip at a time. Throws
// HeicFailure.
std::vector<std::uint8_t> encodeHeic(int width, int height, const RgbRows& rows,
                                     const HeicOptions& options);

// The same for pixels already in memory.
std::vector<std::uint8_t> encodeHeic(const RgbPixels& pixels, const HeicOptions& options);

} // namespace orvane
