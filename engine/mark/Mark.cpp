#include "engine/mark/Mark.h"

#include "engine/PlacementGeometry.h"
#include "engine/Text.h"
#include "engine/mark/Limits.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace orvane {

namespace {

// Group 1: the property name with its separator (attribute or style form); group 2: the value.
constexpr std::string_view fillPatternSource =
    R"re((fill\s*(?:=\s*"|:\s*))(currentColor|#[0-9a-fA-F]{3,8}|white|black|none))re";

constexpr std::string_view currentColor = "currentColor";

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
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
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

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// The whole file, which must be a regular file (after following links) of at most
// maxMarkFileBytes. Nothing for anything else (a FIFO would block, a device never end); a
// file that cannot be opened, or a folder, gives the file system's own error.
std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
    // Not blocking, so that opening a FIFO returns at once; it is refused just below.
    Descriptor in{::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (in.fd < 0) {
        throwReadError(file, errno);
    }
    struct stat status {};
    if (::fstat(in.fd, &status) != 0) {
        throwReadError(file, errno);
    }
    if (S_ISDIR(status.st_mode)) {
        throwReadError(file, EISDIR);
    }
    if (!S_ISREG(status.st_mode) || static_cast<std::uint64_t>(status.st_size) > maxMarkFileBytes) {
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // The file may have grown since it was measured; read on up to the limit only.
            if (bytes.size() >= maxMarkFileBytes) {
                char probe = 0;
                const ssize_t more = ::read(in.fd, &probe, 1);
                if (more < 0 && errno == EINTR) {
                    continue;
                }
                if (more != 0) {
                    return std::nullopt;
                }
                return bytes;
            }
            bytes.resize(std::min<std::size_t>(bytes.size() + (1 << 16), maxMarkFileBytes));
        }
        const ssize_t count = ::read(in.fd, bytes.data() + filled, bytes.size() - filled);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwReadError(file, errno);
        }
        if (count == 0) {
            bytes.resize(filled);
            return bytes;
        }
        filled += static_cast<std::size_t>(count);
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
    const std::optional<std::string> bytes = readWholeFile(file);
    // A mark too complex to draw in reasonable time is refused before the renderer sees it.
    if (!bytes || !withinDrawingLimits(*bytes)) {
        throw MarkError(file);
    }
    svgText_ = repairedUtf8(*bytes);
    // Built from the bytes as read, so an SVG in another declared encoding still loads.
    std::shared_ptr<const MarkImage> loaded = std::make_shared<MarkImage>(*bytes);
    if (loaded->empty()) {
        throw MarkError(file);
    }
    const Size size = loaded->intrinsicSize();
    aspect_ = size.width / size.height;
    supportsColor_ = isRecolorable(svgText_);
    if (!supportsColor_) {
        images_.fill(loaded);
    }
}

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
