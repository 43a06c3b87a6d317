#include "engine/metadata/Pictures.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace orvane::pictures {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Base64 text is judged by its first bytes: enough for any picture's header and first tables.
constexpr std::size_t base64Prefix = 256 * 1024;
constexpr std::size_t maxTiffEntries = 1000;
constexpr std::size_t maxTiffRanges = 65536;

// Steps every walk may take together, so that no crafted block costs more than a few passes.
class Budget {
public:
    explicit Budget(std::size_t size)
        : left_(8 * size + 4096) {}
    bool take(std::size_t n = 1) {
        if (n > left_) {
            left_ = 0;
            return false;
        }
        left_ -= n;
        return true;
    }
    bool spent() const { return left_ == 0; }

private:
    std::size_t left_;
};

bool fits(Bytes b, std::size_t at, std::size_t n) {
    return at <= b.size() && n <= b.size() - at;
}

bool startsWith(Bytes b, std::size_t at, std::string_view signature) {
    return fits(b, at, signature.size()) &&
           std::memcmp(b.data() + at, signature.data(), signature.size()) == 0;
}

std::uint32_t read(Bytes b, std::size_t at, int n, bool little) {
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        v = (v << 8) | b[at + static_cast<std::size_t>(little ? n - 1 - i : i)];
    }
    return v;
}

bool isBoxType(Bytes b, std::size_t at) {
    return fits(b, at, 4) && std::all_of(b.begin() + static_cast<std::ptrdiff_t>(at),
                                         b.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                         [](std::uint8_t c) { return c >= 0x20 && c < 0x7f; });
}

bool isTableOrFrame(std::uint8_t marker) {
    return marker == 0xdb || marker == 0xc4 || marker == 0xcc ||
           (marker >= 0xc0 && marker <= 0xcf && marker != 0xc8);
}

// One past the end of a JPEG stream starting at `at`, the end of the bytes when it is cut off
// there after its tables began, or 0 when the bytes are not such a stream.
std::size_t jpegEnd(Bytes b, std::size_t at, Budget& budget) {
    std::size_t p = at + 2;
    bool tables = false;
    bool scanned = false;
    while (budget.take()) {
        if (p + 4 > b.size()) {
            return tables || scanned ? b.size() : 0;
        }
        if (b[p] != 0xff) {
            return scanned ? p : 0;
        }
        const std::uint8_t marker = b[p + 1];
        if (marker == 0xff) {
            ++p;
            continue;
        }
        if (marker == 0xd9) {
            return scanned ? p + 2 : 0;
        }
        if (marker == 0xd8 || marker == 0x01 || marker == 0x00 ||
            (marker >= 0xd0 && marker <= 0xd7)) {
            return scanned ? p : 0;
        }
        const std::size_t length = (std::size_t{b[p + 2]} << 8) | b[p + 3];
        if (length < 2) {
            return scanned ? p : 0;
        }
        tables = tables || isTableOrFrame(marker);
        p += 2 + length;
        if (marker != 0xda) {
            continue;
        }
        if (!tables) {
            return 0;
        }
        scanned = true;
        // Entropy-coded data: FF 00 is a byte, FF D0..D7 a restart; another marker ends it.
        for (; p + 1 < b.size(); ++p) {
            if (b[p] == 0xff && b[p + 1] != 0x00 && b[p + 1] != 0xff &&
                (b[p + 1] < 0xd0 || b[p + 1] > 0xd7)) {
                break;
            }
        }
    }
    return b.size();
}

// PNG: the signature, then chunks of length, type, data and checksum up to IEND.
std::size_t pngEnd(Bytes b, std::size_t at, Budget& budget) {
    static constexpr std::string_view signature{"\x89PNG\r\n\x1a\n", 8};
    if (!startsWith(b, at + 12, "IHDR") || read(b, at + 8, 4, false) != 13) {
        return 0;
    }
    std::size_t p = at + signature.size();
    while (budget.take()) {
        if (!fits(b, p, 8)) {
            return b.size();
        }
        const std::size_t length = read(b, p, 4, false);
        if (!isBoxType(b, p + 4)) {
            return p;
        }
        const bool end = startsWith(b, p + 4, "IEND");
        if (!fits(b, p, 12 + length)) {
            return b.size();
        }
        p += 12 + length;
        if (end) {
            return p;
        }
    }
    return b.size();
}

// GIF: header, screen descriptor and colour table, then blocks up to the trailer.
std::size_t gifEnd(Bytes b, std::size_t at, Budget& budget) {
    if (!fits(b, at, 13) || read(b, at + 6, 2, true) == 0 || read(b, at + 8, 2, true) == 0) {
        return 0;
    }
    const auto colourTable = [](std::uint8_t flags) {
        return (flags & 0x80) ? 3 * (std::size_t{2} << (flags & 7)) : 0;
    };
    std::size_t p = at + 13 + colourTable(b[at + 10]);
    const auto subBlocks = [&](std::size_t q) {
        while (q < b.size() && b[q] != 0 && budget.take()) {
            q += 1 + b[q];
        }
        return q + 1;
    };
    while (p < b.size() && budget.take()) {
        if (b[p] == 0x3b) {
            return p + 1;
        }
        if (b[p] == 0x21) {
            p = subBlocks(p + 2);
        } else if (b[p] == 0x2c && fits(b, p, 10)) {
            p = subBlocks(p + 10 + colourTable(b[p + 9]) + 1);
        } else {
            return p;
        }
    }
    return b.size();
}

// Boxes of 32-bit big-endian size and a four-character type, as ISO media and JPEG 2000 files
// are made: the end of the last well-formed one.
// `cut` tells whether the last box runs past the end of the bytes.
std::size_t boxesEnd(Bytes b, std::size_t at, Budget& budget, bool& cut) {
    std::size_t p = at;
    cut = true;
    while (budget.take()) {
        if (!fits(b, p, 8) || !isBoxType(b, p + 4)) {
            cut = false;
            return p == at ? 0 : std::min(p, b.size());
        }
        std::uint64_t size = read(b, p, 4, false);
        if (size == 1) {
            if (!fits(b, p, 16)) {
                return b.size();
            }
            size = (std::uint64_t{read(b, p + 8, 4, false)} << 32) | read(b, p + 12, 4, false);
            if (size < 16) {
                cut = false;
                return p == at ? 0 : p;
            }
        } else if (size == 0) {
            cut = false;
            return b.size(); // the last box runs to the end of the file
        } else if (size < 8) {
            cut = false;
            return p == at ? 0 : p;
        }
        if (size > b.size() - p) {
            return b.size();
        }
        p += static_cast<std::size_t>(size);
    }
    return b.size();
}

// The pixel data a TIFF's first directory names, each strip, tile or JPEG stream on its own.
std::vector<Found> tiffData(Bytes b, std::size_t at, Budget& budget) {
    const bool little = b[at] == 'I';
    const std::size_t ifd = read(b, at + 4, 4, little);
    if (ifd < 8 || !fits(b, at + ifd, 2)) {
        return {};
    }
    const std::size_t count = read(b, at + ifd, 2, little);
    if (count == 0 || count > maxTiffEntries || !fits(b, at + ifd + 2, count * 12)) {
        return {};
    }
    struct Field {
        std::uint16_t type = 0;
        std::size_t count = 0;
        std::size_t valuesAt = 0; // from the TIFF's start
    };
    std::array<std::optional<Field>, 8> fields; // width, height, then offsets and counts
    static constexpr std::array<std::uint16_t, 8> tags{0x0100, 0x0101, 0x0111, 0x0117,
                                                       0x0144, 0x0145, 0x0201, 0x0202};
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = at + ifd + 2 + i * 12;
        const auto tag = static_cast<std::uint16_t>(read(b, e, 2, little));
        const auto type = static_cast<std::uint16_t>(read(b, e + 2, 2, little));
        const std::size_t n = read(b, e + 4, 4, little);
        const std::size_t unit = type == 3 ? 2 : type == 4 ? 4 : 0;
        const auto slot = std::find(tags.begin(), tags.end(), tag);
        if (slot == tags.end() || unit == 0 || n == 0 || n > maxTiffRanges) {
            continue;
        }
        const std::size_t valuesAt =
            n * unit <= 4 ? ifd + 2 + i * 12 + 8 : read(b, e + 8, 4, little);
        if (fits(b, at + valuesAt, n * unit)) {
            fields[static_cast<std::size_t>(slot - tags.begin())] = Field{type, n, valuesAt};
        }
    }
    const auto value = [&](const Field& f, std::size_t i) -> std::size_t {
        const int unit = f.type == 3 ? 2 : 4;
        return read(b, at + f.valuesAt + i * static_cast<std::size_t>(unit), unit, little);
    };
    if (!fields[0] || !fields[1] || value(*fields[0], 0) == 0 || value(*fields[1], 0) == 0) {
        return {};
    }
    std::vector<Found> data;
    for (std::size_t pair = 2; pair < fields.size(); pair += 2) {
        const auto& offsets = fields[pair];
        const auto& lengths = fields[pair + 1];
        if (!offsets || !lengths || !budget.take(offsets->count)) {
            continue;
        }
        for (std::size_t i = 0; i < std::min(offsets->count, lengths->count); ++i) {
            const std::size_t start = at + value(*offsets, i);
            const std::size_t length = value(*lengths, i);
            if (start > at && start < b.size() && length > 0) {
                data.push_back({start, std::min(length, b.size() - start), Kind::tiff,
                                length <= b.size() - start});
            }
        }
    }
    return data;
}

// The picture whose signature starts at `at`, if one does: its span, or for a TIFF its data.
std::vector<Found> pictureAt(Bytes b, std::size_t at, Budget& budget) {
    // A picture whose span ends before the bytes do is whole; one that reaches their end is
    // whole only when it ends there with its own last bytes.
    const auto span = [&](std::size_t end, Kind kind, std::string_view last = {}) {
        const bool whole = end < b.size() || (!last.empty() && end - at >= last.size() &&
                                              startsWith(b, end - last.size(), last));
        return end > at ? std::vector<Found>{{at, end - at, kind, whole}} : std::vector<Found>{};
    };
    bool cut = false;
    const auto boxes = [&](Kind kind) {
        auto found = span(boxesEnd(b, at, budget, cut), kind);
        for (Found& f : found) {
            f.whole = !cut;
        }
        return found;
    };
    switch (b[at]) {
    case 0xff:
        if (startsWith(b, at, "\xff\xd8\xff")) {
            return span(jpegEnd(b, at, budget), Kind::jpeg, "\xff\xd9");
        }
        if (startsWith(b, at, "\xff\x4f\xff\x51")) { // a bare JPEG 2000 codestream
            return span(b.size(), Kind::jpeg2000, "\xff\xd9");
        }
        return {};
    case 0x89:
        return startsWith(b, at, "\x89PNG\r\n\x1a\n")
                   ? span(pngEnd(b, at, budget), Kind::png, {"IEND\xae\x42\x60\x82", 8})
                   : std::vector<Found>{};
    case 'I':
    case 'M':
        if ((startsWith(b, at, {"II*\0", 4}) || startsWith(b, at, {"MM\0*", 4})) &&
            fits(b, at, 8)) {
            return tiffData(b, at, budget);
        }
        return {};
    case 'G':
        return startsWith(b, at, "GIF87a") || startsWith(b, at, "GIF89a")
                   ? span(gifEnd(b, at, budget), Kind::gif, "\x3b")
                   : std::vector<Found>{};
    case 'F':
        // "FFF", a creator, a format version of 1.xx and a directory of records after the
        // header.
        if (startsWith(b, at, {"FFF\0", 4}) && fits(b, at, 32)) {
            const std::uint32_t version = read(b, at + 20, 4, false);
            const std::uint32_t directory = read(b, at + 24, 4, false);
            const std::uint32_t records = read(b, at + 28, 4, false);
            if (version >= 100 && version < 200 && directory >= 32 && records >= 1 &&
                records <= maxTiffEntries) {
                return span(b.size(), Kind::thermal);
            }
        }
        return {};
    case 'R':
        if (startsWith(b, at, "RIFF") && startsWith(b, at + 8, "WEBP")) {
            const std::size_t size = read(b, at + 4, 4, true);
            auto found = span(std::min(b.size(), at + 8 + size), Kind::webp);
            for (Found& f : found) {
                f.whole = size <= b.size() - at - 8;
            }
            return found;
        }
        return {};
    case 0:
        if (startsWith(b, at + 4, "ftyp") && isBoxType(b, at + 8)) {
            return boxes(Kind::isoMedia);
        }
        if (startsWith(b, at, {"\0\0\0\x0cjP  \r\n\x87\n", 12})) {
            return boxes(Kind::jpeg2000);
        }
        if (startsWith(b, at, {"\0\0\0\x0cJXL \r\n\x87\n", 12})) {
            return boxes(Kind::jpegXl);
        }
        return {};
    default:
        return {};
    }
}

// Sorted, with overlapping spans merged.
std::vector<Found> merged(std::vector<Found> found) {
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.at < b.at; });
    std::vector<Found> out;
    for (const Found& f : found) {
        if (!out.empty() && f.at < out.back().at + out.back().size) {
            out.back().size = std::max(out.back().size, f.at + f.size - out.back().at);
            out.back().whole = out.back().whole && f.whole;
        } else {
            out.push_back(f);
        }
    }
    return out;
}

} // namespace

std::vector<Found> find(Bytes bytes, std::size_t from) {
    std::vector<Found> found;
    Budget budget(bytes.size());
    for (std::size_t at = from; at < bytes.size(); ++at) {
        if (!budget.take()) {
            found.push_back({at, bytes.size() - at, Kind::jpeg, false});
            break;
        }
        std::vector<Found> here = pictureAt(bytes, at, budget);
        if (budget.spent()) {
            found.push_back({at, bytes.size() - at, Kind::jpeg, false});
            break;
        }
        if (here.empty()) {
            continue;
        }
        const bool tiff = here.front().kind == Kind::tiff;
        const std::size_t end = here.front().at + here.front().size;
        found.insert(found.end(), here.begin(), here.end());
        // A TIFF's data lies elsewhere; its header is searched past like any bytes.
        if (!tiff) {
            at = end - 1;
        }
    }
    return merged(std::move(found));
}

bool holdsPicture(Bytes bytes, std::size_t from) {
    return !find(bytes, from).empty();
}

std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view text, std::size_t maxBytes) {
    std::vector<std::uint8_t> out;
    out.reserve(std::min(maxBytes, text.size() / 4 * 3 + 3));
    std::uint32_t bits = 0;
    int held = 0;
    bool padded = false;
    for (const char c : text) {
        int v = -1;
        if (c >= 'A' && c <= 'Z') {
            v = c - 'A';
        } else if (c >= 'a' && c <= 'z') {
            v = c - 'a' + 26;
        } else if (c >= '0' && c <= '9') {
            v = c - '0' + 52;
        } else if (c == '+' || c == '-') {
            v = 62;
        } else if (c == '/' || c == '_') {
            v = 63;
        } else if (c == '=') {
            padded = true;
            continue;
        } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            continue;
        } else {
            return std::nullopt;
        }
        if (padded) {
            return std::nullopt; // data after padding
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> held));
            if (out.size() >= maxBytes) {
                break;
            }
        }
    }
    return out;
}

bool base64HoldsPicture(std::string_view text) {
    // Four characters make three bytes: decode no more text than the prefix needs.
    const auto bytes = fromBase64(text.substr(0, base64Prefix / 3 * 4 + 64), base64Prefix);
    return bytes && holdsPicture(*bytes);
}

} // namespace orvane::pictures
