#pragma once

#include "engine/Geometry.h"
#include "engine/metadata/MetadataCopy.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace orvane {

// The header of a JPEG copy of a JPEG photo, made from the photo's own segments: its EXIF
// block edited where it stands (orientation 1, the copy's pixel size, a fresh thumbnail in the
// old one's place or none, maker-note previews blanked), its XMP edited in its text (upright,
// the copy's size, no pictures, its extended part joined, edited and named afresh when it
// changes), its JFIF density, its Photoshop resources (joined from all their segments, less
// thumbnails and what holds a picture, split afresh), comments and other application blocks
// carried byte for byte, and the copy's colour profile. Multi-picture indexes, preview streams
// and colour-transform blocks of the source's encoding are left out.
// Segments of kinds not read here are carried with any picture in them blanked, unless a picture
// runs from one into the next: then every segment of that kind is left out. `jpeg` is the copy's
// encoded pixels without metadata, `source` the photo's bytes. Nothing when the photo's header or
// EXIF cannot be walked safely: the caller then builds the header from what exiv2 read.
// Engine-internal.
std::optional<MetadataCopy::JpegFile> carriedJpegHeader(std::span<const std::uint8_t> source,
                                                        std::span<const std::uint8_t> jpeg,
                                                        const std::string& icc,
                                                        const MetadataCopy& metadata, Size upright,
                                                        std::span<const std::uint8_t> thumbnail);

} // namespace orvane
