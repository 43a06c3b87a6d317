/*
 * Small byte-level string helpers for UTF-8 text. trimmedSpaces walks inward from both ends, using
 * decodeAt forwards and decodeBefore backwards, and stops at the first non-space or invalid
 * sequence. It returns a view into the caller's string, so that string must outlive the result.
 * replacingAll and asciiLowered build new strings and treat the input purely as bytes.
 */
#include "engine/Text.h"

#include <optional>

namespace orvane::text {

namespace {

struct Decoded {
    char32_t codePoint;
    std::size_t length;
};

// Decodes one UTF-8 sequence starting at s[i]; nothing for an invalid or truncated one.
std::optional<Decoded> decodeAt(std::string_view s, std::size_t i) {
    // Bytes are read as unsigned so the 0x80-style tests work where char is signed. Callers pass i
    // < s.size().
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        return Decoded{lead, 1};
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (i + length > s.size()) {
        return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        // Each continuation byte adds six bits. For example, C2 A0 gives (2 << 6) | 0x20 = 0xA0, a
        // no-break space.
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    return Decoded{cp, length};
}

// Start of the UTF-8 sequence that ends just before `end`, if the bytes there form one.
std::optional<Decoded> decodeBefore(std::string_view s, std::size_t end) {
    // The loop skips up to three continuation bytes back from end. The first lead byte found must
    // begin a sequence that ends exactly at end: for C2 A0, A0 is skipped and C2 decodes with
    // length 2.
    for (std::size_t length = 1; length <= 4 && length <= end; ++length) {
        const std::size_t start = end - length;
        const auto lead = static_cast<unsigned char>(s[start]);
        if ((lead & 0xC0) == 0x80) {
            continue; // a continuation byte; the sequence starts further back
        }
        const auto decoded = decodeAt(s, start);
        if (decoded && decoded->length == length) {
            return decoded;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

bool isSpace(char32_t c) {
    // The Zs category has been this fixed list since U+180E left it in Unicode 6.3.
    switch (c) {
    case U'\t':
    case U' ':
    case 0x00A0:
    case 0x1680:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        // Line feed and carriage return are not in the list, so trimming never removes them.
        return c >= 0x2000 && c <= 0x200A;
    }
}

std::string_view trimmedSpaces(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        const auto decoded = decodeAt(s, begin);
        if (!decoded || !isSpace(decoded->codePoint)) {
            break;
        }
        begin += decoded->length;
    }
    std::size_t end = s.size();
    while (end > begin) {
        const auto decoded = decodeBefore(s, end);
        if (!decoded || !isSpace(decoded->codePoint)) {
            break;
        }
        end -= decoded->length;
    }
    return s.substr(begin, end - begin);
}

std::string replacingAll(std::string_view s, std::string_view from, std::string_view to) {
    // An empty pattern would match at every position and never advance, so the input is returned
    // unchanged.
    if (from.empty()) {
        return std::string(s);
    }
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = s.find(from, pos);
        if (hit == std::string_view::npos) {
            out.append(s.substr(pos));
            return out;
        }
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        // Matching resumes after the replaced text, so matches never overlap and the inserted text
        // is never searched: "aaa" with "aa"→"X" gives "Xa".
        pos = hit + from.size();
    }
}

std::string asciiLowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        // Only ASCII A–Z change; bytes of multi-byte UTF-8 sequences are all 0x80 or above and
        // pass through untouched.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

} // namespace orvane::text
