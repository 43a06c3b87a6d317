#pragma once

#include <filesystem>
#include <optional>
#include <vips/vips8>

// Opening a photo file for reading, the one way every reading and writing path does it: only
// regular files, only the JPEG, PNG, TIFF and HEIF decoders (chosen by the file's contents, so
// a PNG called .jpg still reads), and only photos whose size can be decoded and written within
// bounded memory. Engine-internal; throws vips::VError.
namespace orvane::photofile {

// Larger photos are refused from their header, before a pixel is decoded: their pixels alone
// would take gigabytes, and a few bytes of file can claim that much.
inline constexpr double maxPixels = 500e6;
// No side of a copy may be longer than a JPEG can hold.
inline constexpr int maxSide = 65535;

// Whether a photo stored `width` by `height` may be decoded: both sides positive and within
// maxSide (which also bounds the upright copy, whose sides are the same two), and at most
// maxPixels in all.
bool withinLimits(int width, int height);

enum class Decoder { jpeg, png, tiff, heif };

// Opens the first image lazily with `decoder`: the header is read now and pixels only when
// asked. Decoding stops with an error at damaged or missing data instead of filling in grey.
// `access` is how the pixels will be asked for; `jpegShrink` reduces a JPEG while decoding.
vips::VImage open(const std::filesystem::path& file, Decoder decoder, VipsAccess access,
                  int jpegShrink = 1);

// What the header says, before any pixel is decoded.
struct Header {
    Decoder decoder;
    vips::VImage image; // opened for sequential reading
    int orientation;    // 1..8; always 1 for HEIF, whose decoder turns the pixels itself
};

// The header of a photo that may be decoded; nothing for anything that is not a regular file
// (after following links), that another decoder would read, that cannot be read or that is
// beyond the limits.
std::optional<Header> readHeader(const std::filesystem::path& file);

} // namespace orvane::photofile
