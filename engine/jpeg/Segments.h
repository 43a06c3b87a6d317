#pragma once

#include <cstdint>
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
std::optional<std::vector<Segment>> readHeaderSegments(std::span<const std::uint8_t> file);

// The bytes of a segment as it stands in a file: marker, length, payload. The payload must be
// at most 65533 bytes.
void append(std::vector<std::uint8_t>& out, const Segment& segment);

// The profile as APP2 "ICC_PROFILE" segments, split into numbered chunks.
std::vector<Segment> iccSegments(const std::string& icc);

// Whether some bytes hold a picture; the caller knows what a picture is.
using PictureTest = std::function<bool(std::span<const std::uint8_t>)>;

// One Photoshop image resource of a block of them, as an APP13 segment holds them after its
// signature and a TIFF in its tag 0x8649: "8BIM", an id, a Pascal name padded to even length, a
// size, the data padded to even. The block's last resource may lack its padding byte.
struct PhotoshopResource {
    std::uint16_t id = 0;
    std::span<const std::uint8_t> data;  // as far as the block holds it
    std::span<const std::uint8_t> whole; // the resource as it stands, from "8BIM" on
};

// The resources of `block` that a copy may carry, in order: all but the thumbnails of the
// unmarked photo and any resource whose data `holdsPicture`. Nothing when the block cannot be
// walked. The spans point into `block`.
std::optional<std::vector<PhotoshopResource>>
carriedPhotoshopResources(std::span<const std::uint8_t> block, const PictureTest& holdsPicture);

// A block of Photoshop resources with only its carried resources (see above), each as it
// stands; an IPTC record holding a picture (an object preview) is kept without the preview's
// datasets, and a digest of the record that follows it is left out. Nothing when the block
// cannot be walked.
std::optional<std::vector<std::uint8_t>> carriedPhotoshopBlock(std::span<const std::uint8_t> block,
                                                               const PictureTest& holdsPicture);

// The same for a block that one Photoshop (APP13) segment holds whole.
std::optional<Segment> withoutPhotoshopThumbnails(const Segment& segment,
                                                  const PictureTest& holdsPicture = {});

// The signature that starts every Photoshop (APP13) segment.
inline constexpr std::string_view photoshopSignature{"Photoshop 3.0\0", 14};

// A block of Photoshop resources as APP13 "Photoshop 3.0" segments. Readers join such segments
// until the resources in them are whole, and some take a segment that ends between two
// resources as the last; a block too large for one segment is therefore cut inside resources
// only. Nothing when the block cannot be walked.
std::vector<Segment> photoshopSegments(std::span<const std::uint8_t> block);

// Where a JPEG's own frame begins: after its start marker and any application segments and
// comments. Its tables, frame and scan header run from there to `restAt`, where the compressed
// data starts. Nothing when the header does not reach that far.
std::optional<std::size_t> firstFrameSegment(std::span<const std::uint8_t> jpeg,
                                             std::size_t restAt);

} // namespace orvane::jpeg
