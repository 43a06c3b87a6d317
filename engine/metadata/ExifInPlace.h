#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Edits a JPEG's EXIF block where it stands: values are overwritten and bytes blanked, but not
// one byte moves, so every offset inside it (maker notes above all, whose inner offsets no
// general tool can know) stays true. Engine-internal.
namespace orvane::exif {

struct InPlaceEdit {
    int width = 0; // the copy's upright pixel size
    int height = 0;
    // A fresh thumbnail of the stamped copy; empty to remove the old one without replacement.
    std::span<const std::uint8_t> thumbnail;
};

struct InPlaceResult {
    bool thumbnailWritten = false; // the fresh thumbnail replaced the old one
};

// The bytes the block keeps for its JPEG thumbnail: the most a fresh one may take in place. 0
// when there is none or the block cannot be walked.
std::size_t thumbnailRoom(const std::vector<std::uint8_t>& tiff);

// `tiff` is the block after "Exif\0\0". Every orientation of the main image and of the
// thumbnail becomes 1, the pixel dimensions become the copy's (where they fit the field's
// type), every picture in the block (the old thumbnail, maker-note previews) is blanked with
// the pointers to it, as blankPictures says, and the fresh thumbnail takes the old one's place
// when it fits there; otherwise the thumbnail's directory is unlinked. False, and `tiff` is left as
// it was, when the block's structure cannot be walked safely.
bool editInPlace(std::vector<std::uint8_t>& tiff, const InPlaceEdit& edit,
                 InPlaceResult* result = nullptr);

} // namespace orvane::exif
