#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A JPEG's header as a list of marker segments, read and written byte for byte, so that what a
// copy carries from its source is the source's own bytes. Engine-internal.
namespace orvane::jpeg {

// One marker segment: the marker's second byte (0xE1 for APP1) and what follows the length.
struct Segment {
    std::uint8_t marker = 0;
    std::vector<std::uint8_t> payload;

    bool isApp(int n) const { return marker == 0xe0 + n; }
    // Whether the payload starts with `signature` (such as "Exif\0\0").
    bool startsWith(std::string_view signature) const;
};

// The segments of the file's header before its first frame or scan: the application segments
// and comments. Nothing when the file is not a JPEG or its header is damaged. Reads no further
// than the header, however large the file.
std::optional<std::vector<Segment>> readHeaderSegments(const std::filesystem::path& file);

// The bytes of a segment as it stands in a file: marker, length, payload. The payload must be
// at most 65533 bytes.
void append(std::vector<std::uint8_t>& out, const Segment& segment);

// The profile as APP2 "ICC_PROFILE" segments, split into numbered chunks.
std::vector<Segment> iccSegments(const std::string& icc);

// Whether some bytes hold a picture; the caller knows what a picture is.
using PictureTest = std::function<bool(std::span<const std::uint8_t>)>;

// A Photoshop (APP13) block without its thumbnail resources and any resource whose data
// `holdsPicture`, every other resource kept as it stands. Of an IPTC record holding a picture
// (an object preview) only the preview's datasets go. Nothing when the block cannot be walked.
std::optional<Segment> withoutPhotoshopThumbnails(const Segment& segment,
                                                  const PictureTest& holdsPicture = {});

// Where a JPEG's own frame begins: after its start marker and any application segments and
// comments. Its tables, frame and scan header run from there to `restAt`, where the compressed
// data starts. Nothing when the header does not reach that far.
std::optional<std::size_t> firstFrameSegment(std::span<const std::uint8_t> jpeg,
                                             std::size_t restAt);

} // namespace orvane::jpeg
