#pragma once

#include "engine/PhotoBytes.h"
#include "engine/PhotoLimits.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

// Opening a photo file for reading, the one way every reading and writing path does it: only
// regular files, only the JPEG, PNG, TIFF and HEIF decoders (chosen by the file's contents, so
// a PNG called .jpg still reads), and only photos whose size can be decoded and written within
// bounded memory. Engine-internal.
namespace orvane::photo {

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
std::optional<Header> readHeader(const PhotoBytes& photo);
// The same for the file at `file`, mapped.
std::optional<Header> readHeader(const std::filesystem::path& file);

} // namespace orvane::photo
