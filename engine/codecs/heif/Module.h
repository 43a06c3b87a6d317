#pragma once

#include "engine/codecs/heif/Reading.h"
#include "engine/codecs/heif/Writer.h"

#include <optional>
#include <vector>

// Inside the HEIF codecs module only (see PhotoCodecs.h): the work behind HeifWriter.h and
// HeifReading.h, which that module offers the engine.
namespace orvane::codecs {

std::vector<std::uint8_t> encodeHeic(int width, int height, const RgbRows& rows,
                                     const HeicOptions& options);
std::optional<HeicCoding> heicCodingOf(const PhotoBytes& photo);
std::optional<HeifMetadata> heifMetadataOf(const PhotoBytes& photo);

} // namespace orvane::codecs
