/*
 * Edits an EXIF TIFF block on a working copy and swaps the copy in only after every step has
 * succeeded, so a failure leaves the caller's bytes untouched. littleEndian reads the byte order,
 * layoutOf checks the header and reads IFD0 and the optional IFD1, and thumbnailSpan locates
 * IFD1's JPEG thumbnail. editInPlace must take that span before blankPictures runs, because
 * blanking zeroes the thumbnail's offset and length entries. It then sets the orientation and
 * pixel sizes, and either writes the fresh thumbnail into the old span or unlinks IFD1.
 * thumbnailRoom uses the same walk to report the old span's length.
 */
#include "engine/metadata/ExifInPlace.h"

#include "engine/metadata/ExifPictures.h"
#include "engine/metadata/TiffDirectories.h"

#include <cstring>
#include <optional>

namespace orvane::exif {

namespace {

using tiff::Block;
using tiff::Directory;
using tiff::Entry;

constexpr std::uint16_t orientationTag = 0x0112;
constexpr std::uint16_t exifPointerTag = 0x8769;
constexpr std::uint16_t pixelXTag = 0xa002;
constexpr std::uint16_t pixelYTag = 0xa003;
constexpr std::uint16_t thumbnailOffsetTag = 0x0201;
constexpr std::uint16_t thumbnailLengthTag = 0x0202;

// Where the thumbnail a directory points to stands, and its length; {0, 0} when it has none
// that lies inside the block.
std::pair<std::size_t, std::size_t> thumbnailSpan(const Block& block, const Directory& ifd1) {
    const Entry* offset = tiff::find(ifd1, thumbnailOffsetTag);
    const Entry* length = tiff::find(ifd1, thumbnailLengthTag);
    // A thumbnail that lacks either tag, or whose tags hold more than one value, counts as none.
    if (!offset || !length || offset->count != 1 || length->count != 1) {
        return {0, 0};
    }
    const std::size_t at = tiff::number(block, *offset).value_or(0);
    const std::size_t size = tiff::number(block, *length).value_or(0);
    // An offset or length that cannot be read becomes 0, and a span running past the block's end
    // is refused rather than clipped.
    return block.fits(at, size) ? std::pair{at, size} : std::pair<std::size_t, std::size_t>{0, 0};
}

// The block's first and second directories.
struct Layout {
    Directory ifd0;
    // Empty when IFD0's next link is 0 or names no readable directory.
    std::optional<Directory> ifd1;
};

std::optional<Layout> layoutOf(const Block& block) {
    // Bytes 2 and 3 must hold the TIFF magic 42 in the block's byte order, and bytes 4 to 7 give
    // IFD0's offset.
    if (block.size() < 8 || block.read(2, 2) != 42) {
        return std::nullopt;
    }
    auto ifd0 = tiff::directoryAt(block, block.read(4, 4));
    if (!ifd0) {
        return std::nullopt;
    }
    Layout layout{*ifd0, std::nullopt};
    if (const std::uint32_t next = block.read(ifd0->nextAt, 4); next != 0) {
        layout.ifd1 = tiff::directoryAt(block, next); // a damaged link is simply cut
    }
    return layout;
}

std::optional<bool> littleEndian(const std::vector<std::uint8_t>& tiff) {
    if (tiff.size() >= 2 && tiff[0] == 'I' && tiff[1] == 'I') {
        return true;
    }
    if (tiff.size() >= 2 && tiff[0] == 'M' && tiff[1] == 'M') {
        return false;
    }
    return std::nullopt;
}

} // namespace

std::size_t thumbnailRoom(const std::vector<std::uint8_t>& tiff) {
    const auto little = littleEndian(tiff);
    if (!little) {
        return 0;
    }
    // Block is built over a mutable vector, so the const input is copied.
    std::vector<std::uint8_t> bytes = tiff;
    const Block block(bytes, *little);
    const auto layout = layoutOf(block);
    return layout && layout->ifd1 ? thumbnailSpan(block, *layout->ifd1).second : 0;
}

bool editInPlace(std::vector<std::uint8_t>& tiff, const InPlaceEdit& edit, InPlaceResult* result) {
    const auto little = littleEndian(tiff);
    if (!little) {
        return false;
    }
    std::vector<std::uint8_t> edited = tiff;
    Block block(edited, *little);
    const auto layout = layoutOf(block);
    if (!layout) {
        return false;
    }
    const Directory* ifd0 = &layout->ifd0;
    const std::optional<Directory>& ifd1 = layout->ifd1;
    std::optional<Directory> exifIfd;
    // An Exif pointer that names no readable directory fails the whole edit rather than leaving
    // the old pixel sizes in place.
    if (const Entry* pointer = tiff::find(*ifd0, exifPointerTag); pointer && pointer->count == 1) {
        exifIfd = tiff::directoryAt(block, block.read(pointer->valueAt, 4));
        if (!exifIfd) {
            return false;
        }
    }
    // Read now, because blankPictures zeroes these offset and length entries and the span could no
    // longer be found after it.
    const auto [oldAt, oldSize] =
        ifd1 ? thumbnailSpan(block, *ifd1) : std::pair<std::size_t, std::size_t>{0, 0};

    // Pictures of the unmarked photo go before anything is written, the old thumbnail with
    // them; the fresh thumbnail comes last.
    blankPictures(edited);
    tiff::setNumber(block, tiff::find(*ifd0, orientationTag), 1);
    if (exifIfd) {
        tiff::setNumber(block, tiff::find(*exifIfd, pixelXTag),
                        static_cast<std::uint32_t>(edit.width));
        tiff::setNumber(block, tiff::find(*exifIfd, pixelYTag),
                        static_cast<std::uint32_t>(edit.height));
    }

    bool thumbnailWritten = false;
    // Checked after blanking. When the link names no readable IFD1, ifd1 is empty and the else
    // branch cuts the link.
    if (block.read(ifd0->nextAt, 4) != 0) {
        // Example: an old 8000-byte thumbnail at offset 512 takes a fresh 6000-byte one at 512
        // with length 6000, and its last 2000 bytes stay blanked. A 9000-byte thumbnail unlinks
        // IFD1 instead.
        if (ifd1 && oldSize > 0 && !edit.thumbnail.empty() && edit.thumbnail.size() <= oldSize) {
            std::memcpy(block.at(oldAt), edit.thumbnail.data(), edit.thumbnail.size());
            // Rewritten because blanking set both entries to 0.
            tiff::setNumber(block, tiff::find(*ifd1, thumbnailOffsetTag),
                            static_cast<std::uint32_t>(oldAt));
            tiff::setNumber(block, tiff::find(*ifd1, thumbnailLengthTag),
                            static_cast<std::uint32_t>(edit.thumbnail.size()));
            tiff::setNumber(block, tiff::find(*ifd1, orientationTag), 1);
            thumbnailWritten = true;
        } else {
            block.write(ifd0->nextAt, 4, 0);
        }
    }
    // Only here does the caller's vector change.
    tiff.swap(edited);
    if (result) {
        result->thumbnailWritten = thumbnailWritten;
    }
    return true;
}

} // namespace orvane::exif
