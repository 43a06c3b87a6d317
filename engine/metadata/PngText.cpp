#include "engine/metadata/PngText.h"

#include "engine/codecs/PngChunks.h"
#include "engine/metadata/PngDate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <span>
#include <string_view>
#include <zlib.h>

namespace orvane::png {

namespace {

constexpr std::size_t maxInflated = std::size_t{1} << 20; // a chunk's text
constexpr std::size_t maxTexts = std::size_t{8} << 20;    // all of it
// Compressed text is a little larger than its text at worst.
constexpr codecs::PngChunkLimits textLimits{maxInflated + 4096, maxTexts};
constexpr std::size_t maxExifText = 4096;
constexpr std::uint32_t maxPerMetre = 100'000'000;

enum class Form { text, langAlt, seq };

// Where a keyword's text goes: an XMP property of its form and an EXIF field; either may be
// missing.
struct Equivalent {
    std::string_view keyword;
    const char* xmp;
    Form form;
    const char* exif;
};

constexpr std::string_view creationTime = "Creation Time"; // a date, written in its own forms

constexpr std::array<Equivalent, 7> equivalents{{
    {"Title", "Xmp.dc.title", Form::langAlt, nullptr},
    {"Author", "Xmp.dc.creator", Form::seq, "Exif.Image.Artist"},
    {"Description", "Xmp.dc.description", Form::langAlt, "Exif.Image.ImageDescription"},
    {"Copyright", "Xmp.dc.rights", Form::langAlt, "Exif.Image.Copyright"},
    {"Software", "Xmp.xmp.CreatorTool", Form::text, "Exif.Image.Software"},
    {"Disclaimer", "Xmp.xmpRights.UsageTerms", Form::langAlt, nullptr},
    {"Comment", nullptr, Form::text, "Exif.Photo.UserComment"},
}};

bool sameKeyword(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
               return lower(x) == lower(y);
           });
}

bool isWanted(std::string_view keyword) {
    return sameKeyword(keyword, creationTime) ||
           std::any_of(equivalents.begin(), equivalents.end(),
                       [keyword](const Equivalent& e) { return sameKeyword(keyword, e.keyword); });
}

// A code point as UTF-8, when XML may hold it: no control characters but tab and line feed, no
// non-characters U+FFFE and U+FFFF.
void appendForXml(std::string& out, char32_t c) {
    if (!(c == '\t' || c == '\n' || (c >= 0x20 && c < 0x7f) || (c >= 0xa0 && c < 0xfffe) ||
          (c >= 0x10000 && c <= 0x10ffff)) ||
        (c >= 0xd800 && c <= 0xdfff)) {
        return;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

// tEXt and zTXt hold Latin-1.
std::string fromLatin1(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (const std::uint8_t b : bytes) {
        appendForXml(out, b);
    }
    return out;
}

// iTXt holds UTF-8; what does not decode as UTF-8 becomes U+FFFD.
std::string fromUtf8(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::uint8_t lead = bytes[i];
        std::size_t length = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            c = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            c = lead & 0x0f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            c = lead & 0x07;
        }
        bool valid = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (bytes[i + k] & 0xc0) == 0x80;
            c = (c << 6) | (bytes[i + k] & 0x3f);
        }
        valid = valid && !(length == 3 && c < 0x800) &&
                !(length == 4 && (c < 0x10000 || c > 0x10ffff)) && !(c >= 0xd800 && c <= 0xdfff);
        if (!valid) {
            appendForXml(out, 0xfffd);
            ++i;
            continue;
        }
        appendForXml(out, c);
        i += length;
    }
    return out;
}

// A zlib stream's bytes, at most `limit` of them; nothing when the stream is damaged, cut
// short or inflates to more.
std::optional<std::vector<std::uint8_t>> inflated(std::span<const std::uint8_t> stream,
                                                  std::size_t limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    std::array<std::uint8_t, 16384> buffer{};
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = buffer.data();
        z.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = buffer.size() - z.avail_out;
        if ((status != Z_OK && status != Z_STREAM_END) || produced > limit - out.size()) {
            status = Z_DATA_ERROR;
            break;
        }
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<long>(produced));
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END) {
        return std::nullopt;
    }
    return out;
}

// The bytes up to the next NUL from `at`, moving `at` past it; nothing when there is none.
std::optional<std::span<const std::uint8_t>> untilNul(std::span<const std::uint8_t> data,
                                                      std::size_t& at) {
    const auto nul = std::find(data.begin() + static_cast<long>(at), data.end(), 0);
    if (nul == data.end()) {
        return std::nullopt;
    }
    const auto from = at;
    at = static_cast<std::size_t>(nul - data.begin()) + 1;
    return data.subspan(from, at - 1 - from);
}

// A text chunk's keyword and text; nothing for keywords without an equivalent and for chunks
// that cannot be read. `budget` is what may still be inflated.
std::optional<Text> textOf(const codecs::PngChunk& chunk, std::size_t& budget) {
    const std::span<const std::uint8_t> data(chunk.data);
    std::size_t at = 0;
    const auto keyword = untilNul(data, at);
    if (!keyword || keyword->empty() || keyword->size() > 79) {
        return std::nullopt;
    }
    Text text{std::string(keyword->begin(), keyword->end()), {}};
    if (!isWanted(text.keyword)) {
        return std::nullopt;
    }
    const auto inflate = [&budget](std::span<const std::uint8_t> stream) {
        auto bytes = inflated(stream, std::min(maxInflated, budget));
        if (bytes) {
            budget -= bytes->size();
        }
        return bytes;
    };
    if (chunk.type == "tEXt") {
        text.text = fromLatin1(data.subspan(at));
    } else if (chunk.type == "zTXt") {
        if (at >= data.size() || data[at] != 0) { // deflate is the only method
            return std::nullopt;
        }
        const auto bytes = inflate(data.subspan(at + 1));
        if (!bytes) {
            return std::nullopt;
        }
        text.text = fromLatin1(*bytes);
    } else { // iTXt: compressed or not, a method, a language and a translated keyword
        if (data.size() - at < 2 || data[at] > 1 || data[at + 1] != 0) {
            return std::nullopt;
        }
        const bool compressed = data[at] == 1;
        at += 2;
        if (!untilNul(data, at) || !untilNul(data, at)) {
            return std::nullopt;
        }
        if (compressed) {
            const auto bytes = inflate(data.subspan(at));
            if (!bytes) {
                return std::nullopt;
            }
            text.text = fromUtf8(*bytes);
        } else {
            text.text = fromUtf8(data.subspan(at));
        }
    }
    if (text.text.empty()) {
        return std::nullopt;
    }
    return text;
}

std::uint32_t bigEndian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Pixels per metre as pixels per inch: whole when the metre figure was rounded from a whole
// number of pixels per inch (as writers store 72 or 300 ppi), else to the hundredth.
Exiv2::URational perInch(std::uint32_t perMetre) {
    const double ppi = perMetre * 0.0254;
    const double whole = std::round(ppi);
    if (std::abs(ppi - whole) <= 0.5 * 0.0254 + 1e-9) {
        return {static_cast<std::uint32_t>(whole), 1};
    }
    const auto hundredths = static_cast<std::uint32_t>(std::round(ppi * 100));
    const std::uint32_t common = std::gcd(hundredths, 100u);
    return {hundredths / common, 100 / common};
}

std::optional<Density> densityOf(const codecs::PngChunk& chunk) {
    const std::vector<std::uint8_t>& d = chunk.data;
    if (d.size() != 9 || d[8] != 1) { // the metre is the only unit
        return std::nullopt;
    }
    const std::uint32_t x = bigEndian(d.data());
    const std::uint32_t y = bigEndian(d.data() + 4);
    // From about a pixel per inch to far more than any print has.
    if (x < 40 || y < 40 || x > maxPerMetre || y > maxPerMetre) {
        return std::nullopt;
    }
    return Density{perInch(x), perInch(y)};
}

std::string formatted(const char* format, auto... values) {
    std::array<char, 40> buffer{};
    std::snprintf(buffer.data(), buffer.size(), format, values...);
    return buffer.data();
}

std::string offsetText(int minutes) {
    return formatted("%c%02d:%02d", minutes < 0 ? '-' : '+', std::abs(minutes) / 60,
                     std::abs(minutes) % 60);
}

bool hasExif(const Exiv2::ExifData& exif, const char* key) {
    return key && exif.findKey(Exiv2::ExifKey(key)) != exif.end();
}

bool hasXmp(const Exiv2::XmpData* xmp, const char* key) {
    return key && xmp && xmp->findKey(Exiv2::XmpKey(key)) != xmp->end();
}

void addXmp(Exiv2::XmpData& xmp, const char* key, Form form, const std::string& text) {
    // Values set directly: their readers would take a leading "lang=" or "type=" as markup.
    if (form == Form::langAlt) {
        Exiv2::LangAltValue value;
        value.value_["x-default"] = text;
        xmp.add(Exiv2::XmpKey(key), &value);
    } else if (form == Form::seq) {
        Exiv2::XmpArrayValue value(Exiv2::xmpSeq);
        value.read(text);
        xmp.add(Exiv2::XmpKey(key), &value);
    } else {
        Exiv2::XmpTextValue value;
        value.value_ = text;
        xmp.add(Exiv2::XmpKey(key), &value);
    }
}

void addExif(Exiv2::ExifData& exif, const char* key, const std::string& text) {
    if (std::string_view(key) == "Exif.Photo.UserComment") {
        const bool ascii = std::all_of(text.begin(), text.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        // The charset named first, so that the text is never read as one.
        exif[key] = Exiv2::CommentValue((ascii ? "charset=Ascii " : "charset=Unicode ") + text);
    } else {
        exif[key] = text;
    }
}

// Creation Time's equivalents, when the text reads as a date.
bool addCreationTime(const std::string& text, Exiv2::ExifData& exif, Exiv2::XmpData* xmp) {
    constexpr const char* xmpKey = "Xmp.xmp.CreateDate";
    constexpr const char* exifKey = "Exif.Photo.DateTimeOriginal";
    const auto date = parseDate(text);
    if (!date || hasXmp(xmp, xmpKey) || hasExif(exif, exifKey)) {
        return false;
    }
    const Date& d = *date;
    exif[exifKey] = formatted("%04d:%02d:%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour,
                              d.minute, d.second);
    if (d.offset && !hasExif(exif, "Exif.Photo.OffsetTimeOriginal")) {
        exif["Exif.Photo.OffsetTimeOriginal"] = offsetText(*d.offset);
    }
    if (!xmp) {
        return false;
    }
    addXmp(*xmp, xmpKey, Form::text,
           formatted("%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                     d.second) +
               (d.offset ? offsetText(*d.offset) : ""));
    return true;
}

} // namespace

Facts readFacts(std::span<const std::uint8_t> file) {
    Facts facts;
    std::size_t budget = maxTexts;
    for (const codecs::PngChunk& chunk :
         codecs::pngChunks(file, {"tEXt", "zTXt", "iTXt", "pHYs"}, textLimits)) {
        if (chunk.type == "pHYs") {
            if (!facts.density) {
                facts.density = densityOf(chunk);
            }
        } else if (auto text = textOf(chunk, budget)) {
            facts.texts.push_back(std::move(*text));
        }
    }
    return facts;
}

bool addTexts(const std::vector<Text>& texts, Exiv2::ExifData& exif, Exiv2::XmpData* xmp) {
    bool xmpChanged = false;
    std::vector<std::string_view> seen;
    for (const Text& t : texts) {
        const auto already = std::find_if(seen.begin(), seen.end(), [&t](std::string_view k) {
            return sameKeyword(k, t.keyword);
        });
        if (already != seen.end()) {
            continue;
        }
        seen.push_back(t.keyword);
        if (sameKeyword(t.keyword, creationTime)) {
            xmpChanged = addCreationTime(t.text, exif, xmp) || xmpChanged;
            continue;
        }
        const auto e =
            std::find_if(equivalents.begin(), equivalents.end(),
                         [&t](const Equivalent& e) { return sameKeyword(t.keyword, e.keyword); });
        if (e == equivalents.end() || hasExif(exif, e->exif) || hasXmp(xmp, e->xmp)) {
            continue;
        }
        if (e->exif && t.text.size() <= maxExifText) {
            addExif(exif, e->exif, t.text);
        }
        if (e->xmp && xmp) {
            addXmp(*xmp, e->xmp, e->form, t.text);
            xmpChanged = true;
        }
    }
    return xmpChanged;
}

} // namespace orvane::png
