#pragma once

#include "engine/codecs/heif/Writer.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What a HEIF photo's container says besides its pixels, read without decoding them.
// Engine-internal.
namespace orvane {

// How the HEIC photo at `path` says its colours are coded, when it says so.
std::optional<HeicCoding> heicCodingOf(const std::filesystem::path& path);

// The metadata blocks of a HEIF photo's primary image, each as it stands.
struct HeifMetadata {
    std::vector<std::uint8_t> exif; // TIFF-structured, from its byte-order mark on
    std::string xmp;
};

// Nothing when `path` is not a HEIF photo that libheif can read.
std::optional<HeifMetadata> heifMetadataOf(const std::filesystem::path& path);

} // namespace orvane
