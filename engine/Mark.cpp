/*
 * Loads an SVG mark and hands out renderings of it, recoloured white or black on request. The
 * constructor reads the file and keeps a UTF-8 repaired copy of the text for recolouring. It also
 * loads a MarkImage from the raw bytes to learn the aspect ratio. A mark counts as recolourable
 * when it uses currentColor, or when its explicit fills are all white or all black; fills are
 * found with one PCRE2 pattern. image() builds each rendering on first request and caches it.
 */
#include "engine/Mark.h"

#include "engine/PlacementGeometry.h"
#include "engine/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <set>
#include <system_error>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace orvane {

namespace {

// Group 1: the property name with its separator (attribute or style form); group 2: the value.
constexpr std::string_view fillPatternSource =
    R"re((fill\s*(?:=\s*"|:\s*))(currentColor|#[0-9a-fA-F]{3,8}|white|black|none))re";

constexpr std::string_view currentColor = "currentColor";

// Spellings of pure white and pure black, compared against fills lowered to ASCII lower case; the
// four- and eight-digit forms are fully opaque.
const std::set<std::string, std::less<>> whiteFills{"white", "#fff", "#ffffff", "#ffff",
                                                    "#ffffffff"};
const std::set<std::string, std::less<>> blackFills{"black", "#000", "#000000", "#000f",
                                                    "#000000ff"};

struct CodeFree {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Compiled once, on first use, and shared read-only by every thread.
const pcre2_code* fillPattern() {
    static const std::unique_ptr<pcre2_code, CodeFree> code = [] {
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(fillPatternSource.data()),
                                             fillPatternSource.size(), 0, &error, &offset, nullptr);
        if (!compiled) {
            std::abort(); // the pattern is fixed; failing to compile it is a programming error
        }
        return std::unique_ptr<pcre2_code, CodeFree>(compiled);
    }();
    return code.get();
}

// Where each matched fill value (group 2) lies in the text, in order.
struct FillValue {
    std::size_t begin;
    std::size_t end;
};

// Each search starts at the end of the previous match, so fills come back in text order and never
// overlap; ovector[4] and ovector[5] are the offsets of group 2.
std::vector<FillValue> fillValues(std::string_view svg) {
    const pcre2_code* code = fillPattern();
    const std::unique_ptr<pcre2_match_data, MatchDataFree> match(
        pcre2_match_data_create_from_pattern(code, nullptr));
    if (!match) {
        throw std::bad_alloc();
    }
    std::vector<FillValue> values;
    const auto subject = reinterpret_cast<PCRE2_SPTR>(svg.data());
    PCRE2_SIZE start = 0;
    while (start < svg.size()) {
        if (pcre2_match(code, subject, svg.size(), start, 0, match.get(), nullptr) < 0) {
            break;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
        values.push_back({ovector[4], ovector[5]});
        start = std::max(ovector[1], ovector[0] + 1); // every match is non-empty; be safe anyway
    }
    return values;
}

// The bytes as UTF-8, each maximal invalid subpart replaced by one U+FFFD.
std::string repairedUtf8(std::string_view bytes) {
    constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    // A lead byte fixes the sequence length and the allowed range of the second byte; later bytes
    // need only be continuation bytes. On a bad or missing byte, the accepted prefix counts as one
    // subpart. E2 82 at the end gives one U+FFFD and skips both bytes, while E0 80 gives two,
    // since 80 is below E0's lower bound of A0 and then stands alone.
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        // Length stays 0 for bytes that can never lead (80..C1, F5..FF), which become one
        // replacement each.
        std::size_t length = 0;
        unsigned char low = 0x80; // allowed range of the second byte
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
            high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        }
        std::size_t valid = 1;
        while (length > 0 && valid < length && i + valid < bytes.size()) {
            const auto next = static_cast<unsigned char>(bytes[i + valid]);
            const bool inRange = valid == 1 ? (next >= low && next <= high) : (next & 0xC0) == 0x80;
            if (!inRange) {
                break;
            }
            ++valid;
        }
        if (length > 0 && valid == length) {
            out.append(bytes.substr(i, length));
        } else {
            out.append(replacement);
        }
        i += valid;
    }
    return out;
}

[[noreturn]] void throwReadError(const std::filesystem::path& file, int error) {
    throw std::filesystem::filesystem_error(
        "Could not read the file", file,
        std::error_code(error != 0 ? error : EIO, std::generic_category()));
}

// Reads in 64 KiB chunks until a short read, after which ferror tells a read failure from the end
// of the file. errno is cleared before each call so a stale value is not reported, and EIO is used
// when the call sets none.
std::string readWholeFile(const std::filesystem::path& file) {
    errno = 0;
#ifdef _WIN32
    std::unique_ptr<std::FILE, FileClose> stream(_wfopen(file.c_str(), L"rb"));
#else
    std::unique_ptr<std::FILE, FileClose> stream(std::fopen(file.c_str(), "rb"));
#endif
    if (!stream) {
        throwReadError(file, errno);
    }
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        errno = 0;
        const std::size_t count = std::fread(chunk, 1, sizeof chunk, stream.get());
        bytes.append(chunk, count);
        if (count < sizeof chunk) {
            if (std::ferror(stream.get())) {
                throwReadError(file, errno); // e.g. a folder: EISDIR
            }
            return bytes;
        }
    }
}

// Auto and invert draw the white rendering, so only two renderings exist.
MarkColor cacheKey(MarkColor color) {
    return color == MarkColor::black ? MarkColor::black : MarkColor::white;
}

std::size_t slot(MarkColor color) {
    return static_cast<std::size_t>(color);
}

} // namespace

Mark::Mark(const std::filesystem::path& file)
    : path_(file) {
    const std::string bytes = readWholeFile(file);
    svgText_ = repairedUtf8(bytes);
    // Built from the bytes as read, so an SVG in another declared encoding still loads.
    std::shared_ptr<const MarkImage> loaded = std::make_shared<MarkImage>(bytes);
    if (loaded->empty()) {
        throw MarkError(file);
    }
    const Size size = loaded->intrinsicSize();
    aspect_ = size.width / size.height;
    supportsColor_ = isRecolorable(svgText_);
    // A mark that cannot be recoloured serves its original for every colour, so image() never
    // recolours it.
    if (!supportsColor_) {
        images_.fill(loaded);
    }
}

// Cached per slot of the colour's cache key, and built lazily from the repaired text with each
// fill replaced by six-digit black or white.
std::shared_ptr<const MarkImage> Mark::image(MarkColor color) {
    const MarkColor key = cacheKey(color);
    auto& cached = images_[slot(key)];
    if (!cached) {
        const auto fill = key == MarkColor::black ? "#000000" : "#ffffff";
        cached = std::make_shared<MarkImage>(recolor(svgText_, fill));
    }
    return cached;
}

Placement Mark::clamped(const Placement& placement, Size photo) const {
    return geometry::clamped(placement, photo, aspect_);
}

Placement Mark::snapped(const Placement& placement, Size photo, double step) const {
    return geometry::snapped(placement, photo, aspect_, step);
}

// The search for currentColor is case-sensitive, while fill values are compared after ASCII
// lowering. For example, fill="#FFF" beside style fill: white both land in the white set, so the
// mark is recolourable; #fff beside #000 is not, since neither set holds both.
bool Mark::isRecolorable(std::string_view svg) {
    if (svg.find(currentColor) != std::string_view::npos) {
        return true;
    }
    std::set<std::string, std::less<>> fills;
    for (const FillValue& value : fillValues(svg)) {
        std::string lowered = text::asciiLowered(svg.substr(value.begin, value.end - value.begin));
        if (lowered != "none") {
            fills.insert(std::move(lowered));
        }
    }
    if (fills.empty()) {
        return false; // only none, or relying on the default fill
    }
    const auto allIn = [&](const auto& members) {
        return std::all_of(fills.begin(), fills.end(),
                           [&](const std::string& fill) { return members.contains(fill); });
    };
    return allIn(whiteFills) || allIn(blackFills);
}

// Every fill value except none is replaced, then every currentColor anywhere in the text, not only
// in fills. For example, fill="#fff" becomes fill="#000000", three bytes longer.
std::string Mark::recolor(std::string_view svg, std::string_view color) {
    std::string out(svg);
    const auto values = fillValues(svg);
    // Last to first, so the positions of earlier values stay valid as lengths change.
    for (auto value = values.rbegin(); value != values.rend(); ++value) {
        const std::size_t length = value->end - value->begin;
        if (text::asciiLowered(svg.substr(value->begin, length)) != "none") {
            out.replace(value->begin, length, color);
        }
    }
    return text::replacingAll(out, currentColor, color);
}

} // namespace orvane
