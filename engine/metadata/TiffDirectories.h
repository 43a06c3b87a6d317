#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Directories of a TIFF-structured block (an EXIF block, a maker note inside one), read and
// written where they stand. Every read and write is bounds-checked, so a crafted block can
// only make a walk stop early. Engine-internal.
namespace orvane::tiff {

constexpr std::uint16_t shortType = 3;
constexpr std::uint16_t longType = 4;
constexpr std::uint16_t undefinedType = 7;
constexpr std::uint16_t ifdType = 13;

// The bytes of a block in one byte order. A maker note may keep an order of its own, so two
// views may share one block.
class Block {
public:
    Block(std::vector<std::uint8_t>& bytes, bool little)
        : b_(bytes)
        , little_(little) {}

    std::size_t size() const { return b_.size(); }
    bool little() const { return little_; }
    bool fits(std::uint64_t at, std::uint64_t n) const {
        return at <= b_.size() && n <= b_.size() - at;
    }

    // An unsigned value of `n` (1..4) bytes; the caller checks that it fits.
    std::uint32_t read(std::size_t at, int n) const;
    void write(std::size_t at, int n, std::uint32_t v);
    void blank(std::size_t at, std::size_t n);
    std::uint8_t* at(std::size_t offset) { return b_.data() + offset; }
    const std::uint8_t* at(std::size_t offset) const { return b_.data() + offset; }

private:
    std::vector<std::uint8_t>& b_;
    bool little_;
};

struct Entry {
    std::size_t at = 0; // where the 12-byte entry starts
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint32_t pointer = 0; // the entry's last four bytes, an offset when the value is larger
    std::size_t valueAt = 0;   // where the value stands; 0 when it lies outside the block
    std::uint64_t bytes() const;
};

struct Directory {
    std::size_t at = 0;
    std::vector<Entry> entries;
    std::size_t nextAt = 0; // where the offset of the next directory is stored
};

// The bytes a value of `type` takes; 0 for a type TIFF does not define.
std::size_t typeSize(std::uint16_t type);

// The directory at `at`, its values placed from `base` (where the offsets inside it count
// from). Nothing when its entries do not fit the block or number more than `maxEntries`.
std::optional<Directory> directoryAt(const Block& block, std::size_t at, std::size_t base = 0,
                                     std::size_t maxEntries = 1000);

const Entry* find(const Directory& d, std::uint16_t tag);

// Value `i` of a SHORT, LONG or IFD entry; nothing for other types or values outside.
std::optional<std::uint32_t> number(const Block& block, const Entry& e, std::size_t i = 0);

// An integer field of one value, overwritten when the value fits its type.
void setNumber(Block& block, const Entry* e, std::uint32_t value);

} // namespace orvane::tiff
