/*
 * Reads and edits the directories of a TIFF-structured block in place. Block::read and
 * Block::write build values byte by byte in the block's byte order. directoryAt parses a
 * directory's 12-byte entries and finds where each value stands: in the entry itself, or at `base`
 * plus its pointer. number and setNumber then go through that position and refuse entries whose
 * value lay outside the block, which valueAt marks as 0.
 */
#include "engine/metadata/TiffDirectories.h"

#include <algorithm>

namespace orvane::tiff {

// The little-endian order takes the last byte first so it ends up highest: bytes 01 02 with n = 2
// read as 0x0201, or as 0x0102 in big-endian order.
std::uint32_t Block::read(std::size_t at, int n) const {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t byte = b_[at + static_cast<std::size_t>(little_ ? n - 1 - i : i)];
        v = (v << 8) | byte;
    }
    return v;
}

// Byte i of `v` (lowest first) goes to at+i when little-endian and to at+n-1-i otherwise, so
// 0x0102 in big-endian order writes 01 at `at` and 02 at at+1.
void Block::write(std::size_t at, int n, std::uint32_t v) {
    for (int i = 0; i < n; ++i) {
        b_[at + static_cast<std::size_t>(little_ ? i : n - 1 - i)] =
            static_cast<std::uint8_t>(v >> (8 * i));
    }
}

void Block::blank(std::size_t at, std::size_t n) {
    std::fill_n(b_.begin() + static_cast<std::ptrdiff_t>(at), n, 0);
}

// The product is 64-bit, so a count near 2^32 times 8 bytes cannot wrap.
std::uint64_t Entry::bytes() const {
    return std::uint64_t{typeSize(type)} * count;
}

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

std::optional<Directory> directoryAt(const Block& block, std::size_t at, std::size_t base,
                                     std::size_t maxEntries) {
    // A directory cannot start inside the 8-byte TIFF header, and this also rejects offset 0.
    if (at < 8 || !block.fits(at, 2)) {
        return std::nullopt;
    }
    const std::size_t count = block.read(at, 2);
    // The entries plus the 4-byte offset of the next directory must fit.
    if (count > maxEntries || !block.fits(at + 2, count * 12 + 4)) {
        return std::nullopt;
    }
    Directory d;
    d.at = at;
    d.nextAt = at + 2 + count * 12;
    d.entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = at + 2 + i * 12;
        Entry entry{e,
                    static_cast<std::uint16_t>(block.read(e, 2)),
                    static_cast<std::uint16_t>(block.read(e + 2, 2)),
                    block.read(e + 4, 4),
                    block.read(e + 8, 4),
                    e + 8};
        // A value of at most four bytes stays in the entry's last four bytes at e+8, which is
        // never 0 since `at` is at least 8.
        if (entry.bytes() > 4) {
            const std::uint64_t valueAt = std::uint64_t{base} + entry.pointer;
            // A value outside is never read or written through.
            entry.valueAt =
                block.fits(valueAt, entry.bytes()) ? static_cast<std::size_t>(valueAt) : 0;
        }
        d.entries.push_back(entry);
    }
    return d;
}

const Entry* find(const Directory& d, std::uint16_t tag) {
    const auto e = std::find_if(d.entries.begin(), d.entries.end(),
                                [tag](const Entry& e) { return e.tag == tag; });
    return e == d.entries.end() ? nullptr : &*e;
}

std::optional<std::uint32_t> number(const Block& block, const Entry& e, std::size_t i) {
    const int unit = e.type == shortType ? 2 : e.type == longType || e.type == ifdType ? 4 : 0;
    if (unit == 0 || i >= e.count || e.valueAt == 0) {
        return std::nullopt;
    }
    return block.read(e.valueAt + i * static_cast<std::size_t>(unit), unit);
}

void setNumber(Block& block, const Entry* e, std::uint32_t value) {
    if (!e || e->count != 1 || e->valueAt == 0) {
        return;
    }
    // A SHORT field keeps its old value when `value` exceeds 16 bits; other types are never
    // written.
    if (e->type == shortType && value <= 0xffff) {
        block.write(e->valueAt, 2, value);
    } else if (e->type == longType) {
        block.write(e->valueAt, 4, value);
    }
}

} // namespace orvane::tiff
