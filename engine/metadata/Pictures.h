#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// Pictures hidden in metadata, found by what they are rather than by where cameras put them: a
// copy may carry a block only once no picture of the unmarked photo is left in it.
// Engine-internal.
namespace orvane::pictures {

enum class Kind { jpeg, png, tiff, gif, webp, isoMedia, jpeg2000, jpegXl, thermal };

// Where a picture's bytes lie. A picture cut off by the end of the bytes (the first part of a
// stream split over several segments) runs to that end and is not whole: the rest of it lies
// elsewhere.
struct Found {
    std::size_t at = 0;
    std::size_t size = 0;
    Kind kind = Kind::jpeg;
    bool whole = true;
};

// Every picture in `bytes` from `from` on, in order, none overlapping:
//   - a JPEG stream that walks as one from its start marker through a frame into a scan;
//   - a PNG signature with its header chunk, to its end chunk;
//   - a TIFF header whose first directory describes pixels (its strips, tiles or JPEG data,
//     reported one range each, so that a directory sharing bytes with other data is kept);
//   - a GIF or WebP header, a JPEG 2000 or JPEG XL signature;
//   - an ISO media file (HEIF, AVIF, MP4, QuickTime...) whose first box is its file type;
//   - a thermal camera's record file, whose raw readings are a picture of the scene, to the
//     end of the bytes.
// The work is linear in the size of `bytes`; should a crafted block need more, the rest of it
// counts as one picture, since it cannot be shown to hold none.
std::vector<Found> find(std::span<const std::uint8_t> bytes, std::size_t from = 0);

// Whether `bytes` holds any picture from `from` on.
bool holdsPicture(std::span<const std::uint8_t> bytes, std::size_t from = 0);

// The bytes of base64 `text` (standard or URL-safe alphabet, whitespace and padding allowed),
// at most `maxBytes` of them: a longer text decodes to its first `maxBytes`. Nothing when the
// text holds anything else.
std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text, std::size_t maxBytes);

// Whether base64 `text` decodes to bytes that begin a picture.
bool base64HoldsPicture(std::string_view text);

} // namespace orvane::pictures
