#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The one rule for pictures in a copy's EXIF block, whoever built the block: none of them may
// show the photo without the mark. Engine-internal.
namespace orvane::exif {

// Blanks, in `tiff` (an EXIF block from its TIFF header on) and without moving a byte:
//   - every picture pictures::find reports past the block's own header, in any directory,
//     maker note or value;
//   - the data of every directory that names strips, tiles or a JPEG stream (the thumbnail's,
//     further images', a maker note's preview directory), whose offsets and lengths become 0;
//   - the offset and length pairs of a maker note that point at a blanked picture, or far past
//     the block's end where the source kept a preview after its image, set to 0.
// The directories walked are the main chain, the Exif, GPS and interoperability directories,
// sub-directories, and a maker note found by its structure. `keep`, when the thumbnail
// directory's JPEG is exactly these bytes (the copy's own thumbnail), stays with its pointers.
// A block whose directories cannot be walked still has its pictures blanked.
void blankPictures(std::vector<std::uint8_t>& tiff, std::span<const std::uint8_t> keep = {});

} // namespace orvane::exif
