#pragma once

#include "engine/CopyChoices.h"
#include "engine/MarkColor.h"
#include "engine/Placement.h"
#include "engine/photo/PhotoInfo.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The tasks the program gives its workers, each as a request and an answer, and the one way both
// ends put them into a payload and read them back. The descriptors that travel with each are
// listed beside it. Everything read is bounded here, so the program can take an answer's values
// as they are once it decodes.
namespace orvane::workers {

// A path travels as its bytes; no path is longer than this.
inline constexpr std::size_t maxPathBytes = 4096;

// Facts and preview of one photo. Descriptors: the photo, open for reading.
struct PhotoRequest {
    std::string name;
    // The preview's longer side at most; 0 for no preview.
    std::uint32_t previewPixels = 0;
    bool facts = true;
};
// Descriptors: the preview's pixels (sharePixels, 3 channels) when it has a size.
struct PhotoAnswer {
    std::optional<PhotoInfo> info;
    std::uint32_t previewWidth = 0;
    std::uint32_t previewHeight = 0;
};

// A mark parsed from its bytes, and optionally one raster of it. Descriptors: the bytes
// (shareBytes).
struct MarkRequest {
    std::string name;
    std::optional<MarkColor> color; // with a size: the raster to draw
    double width = 0;
    double height = 0;
};
// Descriptors: the raster's premultiplied RGBA pixels when it has a size.
struct MarkAnswer {
    double aspect = 1;
    bool supportsColor = false;
    std::int32_t rasterX = 0;
    std::int32_t rasterY = 0;
    std::uint32_t rasterWidth = 0;
    std::uint32_t rasterHeight = 0;
};

// One stamped copy composed and written. Descriptors: the photo (read), the mark's bytes, the
// copy's temporary file (write). The order's clash policy is the program's, which puts the file
// in place.
struct CopyRequest {
    std::string photo;
    std::string output;
    Placement placement;
    JpegCopies jpegCopies = defaultJpegCopies;
};
// Why a copy was not written, when the task fails; the program makes the sentence.
enum class CopyFailure : std::uint32_t { cannotRead = 1, cannotDraw, cannotWrite, missingDecoder };

std::vector<std::byte> encode(const PhotoRequest& request);
std::vector<std::byte> encode(const PhotoAnswer& answer);
std::vector<std::byte> encode(const MarkRequest& request);
std::vector<std::byte> encode(const MarkAnswer& answer);
std::vector<std::byte> encode(const CopyRequest& request);
std::vector<std::byte> encode(CopyFailure failure);

// Each true when the payload holds exactly one well-formed value within its bounds.
bool decode(std::span<const std::byte> payload, PhotoRequest& request);
bool decode(std::span<const std::byte> payload, PhotoAnswer& answer);
bool decode(std::span<const std::byte> payload, MarkRequest& request);
bool decode(std::span<const std::byte> payload, MarkAnswer& answer);
bool decode(std::span<const std::byte> payload, CopyRequest& request);
bool decode(std::span<const std::byte> payload, CopyFailure& failure);

} // namespace orvane::workers
