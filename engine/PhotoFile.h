#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// Opening a photo file for reading, the one way every reading and writing path does it: only
// regular files, only the JPEG, PNG, TIFF and HEIF decoders (chosen by the file's contents, so
// a PNG called .jpg still reads), and only photos whose size can be decoded and written within
// bounded memory. Engine-internal.
namespace orvane::photofile {

// Larger photos are refused from their header, before a pixel is decoded: their pixels alone
// would take gigabytes, and a few bytes of file can claim that much.
inline constexpr double maxPixels = 500e6;
// No side of a copy may be longer than a JPEG can hold.
inline constexpr int maxSide = 65535;

// Whether a photo stored `width` by `height` may be decoded: both sides positive and within
// maxSide (which also bounds the upright copy, whose sides are the same two), and at most
// maxPixels in all.
inline bool withinLimits(int width, int height) {
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide &&
           static_cast<double>(width) * height <= maxPixels;
}

enum class Decoder { jpeg, png, tiff, heif };

// What the header says, before any pixel is decoded.
struct Header {
    Decoder decoder;
    int width; // as stored
    int height;
    int orientation; // 1..8; always 1 for HEIF, whose decoder turns the pixels itself
    std::vector<std::uint8_t> exif; // the EXIF block as the header holds it; empty when none
};

// The header of a photo that may be decoded; nothing for anything that is not a regular file
// (after following links), that another decoder would read, that cannot be read or that is
// beyond the limits. A JPEG's is read here, with libjpeg; the others' by their decoders in the
// photo codecs module. Throws on a damaged header, and codecs::Unavailable without the module.
std::optional<Header> readHeader(const std::filesystem::path& file);

} // namespace orvane::photofile
