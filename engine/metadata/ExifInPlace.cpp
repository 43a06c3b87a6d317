#include "engine/metadata/ExifInPlace.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>

namespace orvane::exif {

namespace {

constexpr std::uint16_t orientationTag = 0x0112;
constexpr std::uint16_t exifPointerTag = 0x8769;
constexpr std::uint16_t pixelXTag = 0xa002;
constexpr std::uint16_t pixelYTag = 0xa003;
constexpr std::uint16_t thumbnailOffsetTag = 0x0201;
constexpr std::uint16_t thumbnailLengthTag = 0x0202;
constexpr std::uint16_t stripOffsetsTag = 0x0111;
constexpr std::uint16_t stripCountsTag = 0x0117;
constexpr std::uint16_t shortType = 3;
constexpr std::uint16_t longType = 4;
constexpr int maxEntries = 1000;

// The block with its byte order; every read and write is bounds-checked.
class Block {
public:
    Block(std::vector<std::uint8_t>& bytes, bool little)
        : b_(bytes)
        , little_(little) {}

    std::size_t size() const { return b_.size(); }
    bool fits(std::size_t at, std::size_t n) const {
        return at <= b_.size() && n <= b_.size() - at;
    }

    std::uint32_t read(std::size_t at, int n) const {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            const std::uint8_t byte = b_[at + (little_ ? n - 1 - i : i)];
            v = (v << 8) | byte;
        }
        return v;
    }
    void write(std::size_t at, int n, std::uint32_t v) {
        for (int i = 0; i < n; ++i) {
            b_[at + (little_ ? i : n - 1 - i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }
    void blank(std::size_t at, std::size_t n) { std::fill_n(b_.begin() + at, n, 0); }
    std::uint8_t* at(std::size_t offset) { return b_.data() + offset; }

private:
    std::vector<std::uint8_t>& b_;
    bool little_;
};

struct Entry {
    std::size_t at; // where the 12-byte entry starts
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::size_t valueAt; // the value in the entry, or where it points
};

struct Directory {
    std::vector<Entry> entries;
    std::size_t nextAt = 0; // where the offset of the next directory is stored
};

std::size_t typeSize(std::uint16_t type) {
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
    case 13:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 0;
    }
}

std::optional<Directory> directoryAt(const Block& block, std::size_t offset) {
    if (offset < 8 || !block.fits(offset, 2)) {
        return std::nullopt;
    }
    const std::size_t count = block.read(offset, 2);
    if (count > maxEntries || !block.fits(offset + 2, count * 12 + 4)) {
        return std::nullopt;
    }
    Directory d;
    d.nextAt = offset + 2 + count * 12;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = offset + 2 + i * 12;
        Entry e{at, static_cast<std::uint16_t>(block.read(at, 2)),
                static_cast<std::uint16_t>(block.read(at + 2, 2)), block.read(at + 4, 4), at + 8};
        const std::size_t bytes = typeSize(e.type) * e.count;
        if (bytes > 4) {
            e.valueAt = block.read(at + 8, 4);
            if (!block.fits(e.valueAt, bytes)) {
                e.valueAt = 0; // points outside: never written through
            }
        }
        d.entries.push_back(e);
    }
    return d;
}

const Entry* find(const Directory& d, std::uint16_t tag) {
    for (const Entry& e : d.entries) {
        if (e.tag == tag) {
            return &e;
        }
    }
    return nullptr;
}

// An integer field of one value, overwritten when the value fits its type.
void setNumber(Block& block, const Entry* e, std::uint32_t value) {
    if (!e || e->count != 1 || e->valueAt == 0) {
        return;
    }
    if (e->type == shortType && value <= 0xffff) {
        block.write(e->valueAt, 2, value);
    } else if (e->type == longType) {
        block.write(e->valueAt, 4, value);
    }
}

// One past the end of a well-formed JPEG stream that starts at `at`: markers with their
// lengths, a frame, then scans of entropy-coded data up to the end-of-image marker. 0 when the
// bytes there are anything else, so that a chance "FF D8" in a maker note is left alone.
std::size_t jpegEnd(std::span<const std::uint8_t> b, std::size_t at) {
    std::size_t p = at + 2;
    bool frame = false;
    while (p + 4 <= b.size()) {
        if (b[p] != 0xff) {
            return 0;
        }
        const std::uint8_t marker = b[p + 1];
        if (marker == 0xff) {
            ++p;
            continue;
        }
        if (marker == 0xd8 || marker == 0xd9 || marker == 0x01 ||
            (marker >= 0xd0 && marker <= 0xd7)) {
            return 0;
        }
        const std::size_t length = (std::size_t{b[p + 2]} << 8) | b[p + 3];
        if (length < 2) {
            return 0;
        }
        frame = frame || (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
                          marker != 0xcc);
        p += 2 + length;
        if (marker != 0xda) {
            continue;
        }
        if (!frame) {
            return 0;
        }
        // Entropy-coded data: FF 00 is a byte, FF D0..D7 a restart, FF D9 the end; another
        // marker begins the next table or scan of a progressive stream.
        for (; p + 1 < b.size(); ++p) {
            if (b[p] != 0xff || b[p + 1] == 0x00 || (b[p + 1] >= 0xd0 && b[p + 1] <= 0xd7) ||
                b[p + 1] == 0xff) {
                continue;
            }
            if (b[p + 1] == 0xd9) {
                return p + 2;
            }
            break;
        }
    }
    return 0;
}

// Blanks every JPEG stream embedded in the block: previews of the unmarked photo that cameras
// keep in their maker notes, and the old thumbnail.
void blankEmbeddedPictures(Block& block) {
    const std::span<const std::uint8_t> bytes(block.at(0), block.size());
    for (std::size_t at = 0; at + 3 < bytes.size(); ++at) {
        if (bytes[at] == 0xff && bytes[at + 1] == 0xd8 && bytes[at + 2] == 0xff) {
            if (const std::size_t end = jpegEnd(bytes, at); end != 0) {
                block.blank(at, end - at);
                at = end - 1;
            }
        }
    }
}

// Where the thumbnail a directory points to stands, and its length; {0, 0} when it has none
// that lies inside the block.
std::pair<std::size_t, std::size_t> thumbnailSpan(const Block& block, const Directory& ifd1) {
    const Entry* offset = find(ifd1, thumbnailOffsetTag);
    const Entry* length = find(ifd1, thumbnailLengthTag);
    if (!offset || !length || offset->count != 1 || length->count != 1) {
        return {0, 0};
    }
    const std::size_t at = block.read(offset->valueAt, offset->type == shortType ? 2 : 4);
    const std::size_t size = block.read(length->valueAt, length->type == shortType ? 2 : 4);
    return block.fits(at, size) ? std::pair{at, size} : std::pair<std::size_t, std::size_t>{0, 0};
}

// The block's first and second directories.
struct Layout {
    Directory ifd0;
    std::optional<Directory> ifd1;
};

std::optional<Layout> layoutOf(const Block& block) {
    if (block.size() < 8 || block.read(2, 2) != 42) {
        return std::nullopt;
    }
    auto ifd0 = directoryAt(block, block.read(4, 4));
    if (!ifd0) {
        return std::nullopt;
    }
    Layout layout{*ifd0, std::nullopt};
    if (const std::uint32_t next = block.read(ifd0->nextAt, 4); next != 0) {
        layout.ifd1 = directoryAt(block, next); // a damaged link is simply cut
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
    if (const Entry* pointer = find(*ifd0, exifPointerTag); pointer && pointer->count == 1) {
        exifIfd = directoryAt(block, block.read(pointer->valueAt, 4));
        if (!exifIfd) {
            return false;
        }
    }

    // Pictures of the unmarked photo go before anything is written, the fresh thumbnail last.
    blankEmbeddedPictures(block);
    setNumber(block, find(*ifd0, orientationTag), 1);
    if (exifIfd) {
        setNumber(block, find(*exifIfd, pixelXTag), static_cast<std::uint32_t>(edit.width));
        setNumber(block, find(*exifIfd, pixelYTag), static_cast<std::uint32_t>(edit.height));
    }

    bool thumbnailWritten = false;
    if (block.read(ifd0->nextAt, 4) != 0) {
        const auto [oldAt, oldSize] =
            ifd1 ? thumbnailSpan(block, *ifd1) : std::pair<std::size_t, std::size_t>{0, 0};
        if (oldSize > 0) {
            block.blank(oldAt, oldSize);
        }
        if (ifd1 && oldSize > 0 && !edit.thumbnail.empty() && edit.thumbnail.size() <= oldSize) {
            std::memcpy(block.at(oldAt), edit.thumbnail.data(), edit.thumbnail.size());
            setNumber(block, find(*ifd1, thumbnailLengthTag),
                      static_cast<std::uint32_t>(edit.thumbnail.size()));
            setNumber(block, find(*ifd1, orientationTag), 1);
            thumbnailWritten = true;
        } else {
            // Uncompressed strips of a thumbnail are blanked too before the directory goes.
            if (ifd1) {
                const Entry* strips = find(*ifd1, stripOffsetsTag);
                const Entry* counts = find(*ifd1, stripCountsTag);
                if (strips && counts && strips->count == 1 && counts->count == 1) {
                    const std::size_t at =
                        block.read(strips->valueAt, strips->type == shortType ? 2 : 4);
                    const std::size_t n =
                        block.read(counts->valueAt, counts->type == shortType ? 2 : 4);
                    if (block.fits(at, n)) {
                        block.blank(at, n);
                    }
                }
            }
            block.write(ifd0->nextAt, 4, 0);
        }
    }
    tiff.swap(edited);
    if (result) {
        result->thumbnailWritten = thumbnailWritten;
    }
    return true;
}

} // namespace orvane::exif
