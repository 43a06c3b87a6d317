#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A PNG's ancillary chunks as the engine reads them itself, with nothing taken on trust: the
// file is walked one chunk length at a time, and only as far as its image data. Plain C++, for
// the engine and the photo codecs module alike.
namespace orvane::codecs {

struct PngChunk {
    std::string type; // its four letters
    std::vector<std::uint8_t> data;
};

// What to keep of a walk: chunks longer than `chunk` bytes are passed over, and so is every
// chunk once `total` bytes are kept.
struct PngChunkLimits {
    std::size_t chunk = 0;
    std::size_t total = 0;
};

// The chunks of `types` before the image data, in file order. The walk ends at the first image
// data or end chunk, at the end of the file, and at a chunk whose length or type is not one a
// PNG may have. A chunk whose CRC does not match is left out, as libpng leaves out a damaged
// ancillary chunk. Empty when the file is not a PNG.
std::vector<PngChunk> pngChunks(std::span<const std::uint8_t> file,
                                std::initializer_list<std::string_view> types,
                                PngChunkLimits limits);

// The white point and primaries of a cHRM chunk, as CIE xy chromaticities.
struct Chromaticities {
    std::array<double, 2> white, red, green, blue;
};

// What a PNG says of the colours of its samples.
struct PngColour {
    std::optional<double> gamma = {}; // gAMA: the encoding exponent, 1/2.2 for about sRGB
    std::optional<Chromaticities> chromaticities = {}; // cHRM
    bool srgb = false; // an sRGB chunk, which overrides gAMA and cHRM
    bool icc = false;  // an ICC profile, which overrides them too
};

// The colour chunks of `file` that come, as they must, before its palette and image data.
PngColour pngColour(std::span<const std::uint8_t> file);

// How samples in the colours a PNG declares become sRGB: each sample, from 0 to 1, to linear
// light by `exponent` (the sRGB curve when there is none), the three mixed by the row-major
// `matrix` into linear sRGB when the primaries differ, then encoded as sRGB.
struct ToSrgb {
    std::optional<double> exponent;
    std::optional<std::array<double, 9>> matrix;
};

// Nothing when the samples are sRGB as they stand: the PNG has a profile or an sRGB chunk, or
// declares nothing, or declares what writers put down for sRGB (a gamma within 5% of 1/2.2,
// primaries and white within 0.01 of sRGB's). Values no PNG could mean (a gamma beyond 0.01 to
// 10, primaries that span no colours) are ignored as if absent.
std::optional<ToSrgb> toSrgb(const PngColour& colour);

} // namespace orvane::codecs
