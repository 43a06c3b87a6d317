#include "engine/mark/Hazards.h"

#include "engine/mark/SvgText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

namespace {

using svgtext::isDigit;

bool isWordChar(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// The numbers written in `text`, as magnitudes. A run of digits that continues a word (an id,
// a class name, a colour such as #1e3456) is not a number.
std::vector<double> numbersIn(std::string_view text) {
    std::vector<double> numbers;
    for (std::size_t i = 0; i < text.size();) {
        const bool starts =
            (isDigit(text[i]) || (text[i] == '.' && i + 1 < text.size() && isDigit(text[i + 1]))) &&
            (i == 0 || !isWordChar(text[i - 1]));
        if (!starts) {
            ++i;
            continue;
        }
        double value = 0;
        const auto [end, error] =
            std::from_chars(text.data() + i, text.data() + text.size(), value);
        if (error == std::errc::result_out_of_range) {
            value = std::numeric_limits<double>::infinity();
        }
        numbers.push_back(std::fabs(value));
        i = std::max<std::size_t>(i + 1, static_cast<std::size_t>(end - text.data()));
    }
    return numbers;
}

double largestOf(const std::vector<double>& numbers) {
    return numbers.empty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
}

// One period of a dash pattern; an odd list is repeated to make it even. Nothing for no dashes.
std::optional<double> dashPeriod(std::string_view values) {
    const std::vector<double> numbers = numbersIn(values);
    double period = 0;
    for (const double n : numbers) {
        period += n;
    }
    if (numbers.empty() || values.find("none") != std::string_view::npos) {
        return std::nullopt;
    }
    return numbers.size() % 2 == 1 ? 2 * period : period;
}

std::string decodedBase64(std::string_view text, std::size_t limit) {
    const auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+' || c == '-')
            return 62;
        if (c == '/' || c == '_')
            return 63;
        return -1;
    };
    std::string out;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        if (out.size() >= limit || c == '=') {
            break;
        }
        const int v = value(c);
        if (v < 0) {
            continue; // white space, or a percent escape of it
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xff));
        }
    }
    return out;
}

unsigned byteAt(const std::string& s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

// The pixel size a PNG, JPEG or GIF declares; nothing for anything else or when not found.
std::optional<double> declaredPixels(const std::string& image) {
    if (image.size() >= 24 && image.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        const auto big = [&](std::size_t at) {
            return (static_cast<double>(byteAt(image, at)) * 16777216.0) +
                   (byteAt(image, at + 1) << 16) + (byteAt(image, at + 2) << 8) +
                   byteAt(image, at + 3);
        };
        return big(16) * big(20);
    }
    if (image.size() >= 10 && image.compare(0, 4, "GIF8") == 0) {
        return static_cast<double>(byteAt(image, 6) | (byteAt(image, 7) << 8)) *
               (byteAt(image, 8) | (byteAt(image, 9) << 8));
    }
    if (image.size() >= 4 && byteAt(image, 0) == 0xff && byteAt(image, 1) == 0xd8) {
        for (std::size_t at = 2; at + 9 < image.size();) {
            if (byteAt(image, at) != 0xff) {
                return std::nullopt;
            }
            const unsigned marker = byteAt(image, at + 1);
            const std::size_t length = (byteAt(image, at + 2) << 8) | byteAt(image, at + 3);
            const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 &&
                               marker != 0xc8 && marker != 0xcc;
            if (frame) {
                return static_cast<double>((byteAt(image, at + 5) << 8) | byteAt(image, at + 6)) *
                       ((byteAt(image, at + 7) << 8) | byteAt(image, at + 8));
            }
            at += 2 + length;
        }
    }
    return std::nullopt;
}

// How deep SVG pictures embedded in SVG pictures are followed before they count as unsafe.
constexpr int maxNesting = 4;
thread_local int nesting = 0;

bool looksLikeSvg(const std::string& bytes) {
    const std::size_t first = bytes.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    return first != std::string::npos && bytes[first] == '<';
}

// A data: URL of a picture the renderer may decode: a PNG, JPEG or GIF small enough to decode
// whole, or an SVG that is itself within every limit a mark has.
bool embeddedPictureIsSafe(std::string_view url, const SvgCheck& svgIsSafe) {
    const std::size_t comma = url.find(',');
    if (comma == std::string_view::npos ||
        url.substr(0, comma).find("base64") == std::string_view::npos) {
        return false; // not base64: nothing a drawing program writes
    }
    // The header of every accepted format lies within the first few kilobytes, JPEG's frame
    // after its metadata segments within the first 64.
    const std::string_view data = url.substr(comma + 1);
    const std::string head = decodedBase64(data, 64 * 1024);
    if (looksLikeSvg(head)) {
        if (nesting >= maxNesting) {
            return false;
        }
        ++nesting;
        const bool safe = svgIsSafe(decodedBase64(data, data.size()));
        --nesting;
        return safe;
    }
    const auto pixels = declaredPixels(head);
    return pixels && *pixels <= maxEmbeddedPixels;
}

struct Scan {
    const SvgCheck& svgIsSafe;
    double largest = 0;
    double shortestDash = std::numeric_limits<double>::infinity();
    bool unsafe = false;

    void numbers(std::string_view text) { largest = std::max(largest, largestOf(numbersIn(text))); }

    void dashes(std::string_view values) {
        if (const auto period = dashPeriod(values)) {
            shortestDash = std::min(shortestDash, *period);
        }
    }

    // A CSS declaration block or style sheet: the value after each stroke-dasharray.
    void styles(std::string_view css) {
        numbers(css);
        constexpr std::string_view property = "stroke-dasharray";
        for (std::size_t at = css.find(property); at != std::string_view::npos;
             at = css.find(property, at + 1)) {
            const std::size_t colon = css.find(':', at + property.size());
            if (colon == std::string_view::npos) {
                break;
            }
            const std::size_t end = css.find_first_of(";}\"'", colon);
            dashes(css.substr(colon + 1,
                              (end == std::string_view::npos ? css.size() : end) - colon - 1));
        }
    }

    void attribute(std::string_view name, std::string_view value) {
        if (name == "href" || name.ends_with(":href")) {
            if (value.starts_with("data:") && !embeddedPictureIsSafe(value, svgIsSafe)) {
                unsafe = true;
            }
            return;
        }
        if (name == "style") {
            styles(value);
            return;
        }
        // Editors' own attributes (inkscape:..., data-...) are never drawn; their numbers, such
        // as window sizes and time stamps, say nothing about the drawing.
        if (name.find(':') != std::string_view::npos || name.starts_with("data-")) {
            return;
        }
        const std::vector<double> found = numbersIn(value);
        largest = std::max(largest, largestOf(found));
        if (name == "stroke-dasharray") {
            dashes(value);
        } else if (name == "numOctaves" && largestOf(found) > maxMarkOctaves) {
            unsafe = true;
        } else if (name == "order") {
            double entries =
                found.empty() ? 9 : found[0] * (found.size() > 1 ? found[1] : found[0]);
            unsafe = unsafe || entries > maxMarkKernel;
        }
    }

    void tag(std::string_view text) {
        svgtext::forEachAttribute(
            text, [&](std::string_view name, std::string_view value) { attribute(name, value); });
    }
};

} // namespace

bool drawsSafely(std::string_view svg, const SvgCheck& embeddedSvgIsSafe) {
    Scan scan{embeddedSvgIsSafe};
    bool inStyleSheet = false;
    svgtext::walk(
        svg,
        [&](std::string_view tag) {
            inStyleSheet =
                tag.starts_with("<style") && (tag.size() < 7 || !svgtext::isNameChar(tag[6]));
            scan.tag(tag);
        },
        [&](std::string_view) { inStyleSheet = false; },
        [&](std::string_view text) {
            if (inStyleSheet) {
                scan.styles(text);
            }
        });
    if (scan.unsafe || scan.largest > maxMarkNumber) {
        return false;
    }
    return scan.shortestDash == std::numeric_limits<double>::infinity() ||
           (scan.shortestDash > 0 && scan.largest / scan.shortestDash <= maxMarkDashes);
}

} // namespace orvane
