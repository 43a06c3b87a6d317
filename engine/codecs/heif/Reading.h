#pragma once

#include "engine/PhotoBytes.h"
#include "engine/codecs/heif/Writer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What a HEIF photo's container says besides its pixels, read without decoding them.
// Engine-internal.
namespace orvane {

// How the HEIC photo says its colours are coded, when it says so.
std::optional<HeicCoding> heicCodingOf(const PhotoBytes& photo);

// The metadata blocks of a HEIF photo's primary image, each as it stands.
struct HeifMetadata {
    std::vector<std::uint8_t> exif; // TIFF-structured, from its byte-order mark on
    std::string xmp;
};

// Nothing when `photo` is not a HEIF photo that libheif can read.
std::optional<HeifMetadata> heifMetadataOf(const PhotoBytes& photo);

} // namespace orvane
