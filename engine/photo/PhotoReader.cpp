#include "engine/photo/PhotoReader.h"

#include "engine/Text.h"
#include "engine/codecs/PhotoCodecs.h"
#include "engine/metadata/Exiv2.h"
#include "engine/photo/PhotoFile.h"

#include <exiv2/exiv2.hpp>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <numeric>
#include <system_error>

namespace orvane::photo {

namespace fs = std::filesystem;

namespace {

// Every failure of a reading operation becomes an absent result.
template <class Read>
auto absentOnFailure(Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const std::exception&) {
    }
    return {};
}

bool swapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

Size uprightSizeOf(const Header& header) {
    const double w = header.width;
    const double h = header.height;
    return swapsSides(header.orientation) ? Size{h, w} : Size{w, h};
}

// EXIF as the header held it (JPEG, PNG, HEIF carry it as a block), else as exiv2 reads the
// file (TIFF keeps these fields in its own directory).
Exiv2::ExifData exifOf(const Header& header, const PhotoBytes& file) {
    ensureExiv2Started();
    Exiv2::ExifData exif;
    const std::uint8_t* data = header.exif.data();
    std::size_t size = header.exif.size();
    // The block may start with the "Exif\0\0" marker of the JPEG segment.
    static constexpr char marker[] = {'E', 'x', 'i', 'f', '\0', '\0'};
    if (size >= sizeof marker && std::memcmp(data, marker, sizeof marker) == 0) {
        data += sizeof marker;
        size -= sizeof marker;
    }
    if (size > 0) {
        Exiv2::ExifParser::decode(exif, data, static_cast<std::uint32_t>(size));
    }
    if (exif.empty()) {
        const std::span<const std::uint8_t> bytes = file.bytes();
        auto image = Exiv2::ImageFactory::open(bytes.data(), static_cast<long>(bytes.size()));
        if (image.get() != nullptr) {
            image->readMetadata();
            exif = image->exifData();
        }
    }
    return exif;
}

// A text field's value up to its terminating NUL; nothing when absent or not text.
std::optional<std::string> textField(const Exiv2::ExifData& exif, const char* key) {
    const auto found = exif.findKey(Exiv2::ExifKey(key));
    if (found == exif.end() || found->typeId() != Exiv2::asciiString) {
        return std::nullopt;
    }
    std::string value = found->toString();
    value.resize(std::strlen(value.c_str()));
    return value;
}

icu::UnicodeString unicode(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// ---- The camera's name

// The words between any of `separators`, none empty.
std::vector<std::string> words(std::string_view text, std::string_view separators) {
    std::vector<std::string> found;
    std::size_t from = 0;
    while (from <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(separators, from), text.size());
        if (end > from) {
            found.emplace_back(text.substr(from, end - from));
        }
        from = end + 1;
    }
    return found;
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) {
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

std::string folded(const std::string& word) {
    return utf8(unicode(word).foldCase());
}

// What a company calls itself beyond its name: its legal form, or its trade.
bool isCompanyWord(const std::string& word) {
    static constexpr std::array<std::string_view, 18> companyWords = {
        "corporation", "corp",         "company", "co",      "ltd",      "limited",
        "inc",         "incorporated", "llc",     "gmbh",    "ag",       "plc",
        "imaging",     "optical",      "camera",  "cameras", "computer", "electronics"};
    std::string bare = folded(word);
    while (!bare.empty() && bare.back() == '.') {
        bare.pop_back();
    }
    return std::find(companyWords.begin(), companyWords.end(), bare) != companyWords.end();
}

bool hasLowercase(const std::string& word) {
    const icu::UnicodeString w = unicode(word);
    for (int32_t i = 0; i < w.length(); i = w.moveIndex32(i, 1)) {
        if (u_isULowercase(w.char32At(i))) {
            return true;
        }
    }
    return false;
}

// A word of four or more letters and nothing else, none of them small: "NIKON", not "DJI",
// "DC240" or "X-T4".
bool shouted(const std::string& word) {
    const icu::UnicodeString w = unicode(word);
    int letters = 0;
    for (int32_t i = 0; i < w.length(); i = w.moveIndex32(i, 1)) {
        const UChar32 c = w.char32At(i);
        if (!u_isalpha(c) || u_isULowercase(c)) {
            return false;
        }
        ++letters;
    }
    return letters >= 4;
}

std::string titled(const std::string& word) {
    icu::UnicodeString w = unicode(word);
    w.toTitle(nullptr, icu::Locale::getRoot());
    return utf8(w);
}

// The first letter made a capital, the rest as written.
std::string capitalised(const std::string& word) {
    const icu::UnicodeString w = unicode(word);
    if (w.isEmpty() || !u_isULowercase(w.char32At(0))) {
        return word;
    }
    const int32_t first = w.moveIndex32(0, 1);
    icu::UnicodeString head = w.tempSubString(0, first);
    head.toUpper(icu::Locale::getRoot());
    return utf8(head + w.tempSubString(first));
}

// Sort keys of the file browser's order: root collation, digits by value, case ignored.
// Nothing when the collator cannot be made.
std::optional<std::vector<std::string>> sortKeys(const std::vector<fs::path>& files) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(
        icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !collator) {
        return std::nullopt;
    }
    collator->setStrength(icu::Collator::SECONDARY);
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    std::vector<std::string> keys;
    keys.reserve(files.size());
    std::string key(64, '\0');
    for (const auto& file : files) {
        const icu::UnicodeString name = unicode(file.filename().native());
        for (;;) {
            const int32_t length = collator->getSortKey(
                name, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
            if (length <= static_cast<int32_t>(key.size())) {
                keys.emplace_back(key.data(), length > 0 ? length - 1 : 0);
                break;
            }
            key.resize(static_cast<std::size_t>(length));
        }
    }
    return keys;
}

} // namespace

bool hasPhotoExtension(const fs::path& file) {
    const std::string ext = file.extension().string();
    if (ext.size() < 2) {
        return false;
    }
    const std::string lowered = text::asciiLowered(std::string_view(ext).substr(1));
    return std::find(photoExtensions.begin(), photoExtensions.end(), lowered) !=
           photoExtensions.end();
}

std::vector<fs::path> photos(const fs::path& folder) {
    return absentOnFailure([&]() -> std::vector<fs::path> {
        std::error_code error;
        std::vector<fs::path> found;
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            const fs::path& path = it->path();
            const std::string name = path.filename().string();
            if (name.empty() || name.front() == '.' || !hasPhotoExtension(path)) {
                continue;
            }
            // Follows links: a link to a photo is listed, a dangling one or one to a folder not.
            std::error_code statError;
            if (it->is_regular_file(statError) && !statError) {
                found.push_back(path);
            }
        }
        if (error) {
            return {};
        }
        const auto keys = sortKeys(found);
        std::vector<std::size_t> order(found.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        if (keys) {
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t l, std::size_t r) { return (*keys)[l] < (*keys)[r]; });
        }
        std::vector<fs::path> sorted;
        sorted.reserve(found.size());
        for (const std::size_t i : order) {
            sorted.push_back(std::move(found[i]));
        }
        return sorted;
    });
}

std::optional<Size> uprightSize(const PhotoBytes& photo) {
    return absentOnFailure([&]() -> std::optional<Size> {
        const auto header = readHeader(photo);
        return header ? std::optional(uprightSizeOf(*header)) : std::nullopt;
    });
}

std::optional<Size> uprightSize(const fs::path& photo) {
    return absentOnFailure([&]() -> std::optional<Size> {
        const auto bytes = PhotoBytes::map(photo);
        return bytes ? uprightSize(*bytes) : std::nullopt;
    });
}

std::optional<PhotoInfo> info(const PhotoBytes& photo) {
    return absentOnFailure([&]() -> std::optional<PhotoInfo> {
        const auto header = readHeader(photo);
        if (!header) {
            return std::nullopt;
        }
        PhotoInfo facts{uprightSizeOf(*header), kindLabel(photo.name()), std::nullopt,
                        std::nullopt};
        // Unreadable metadata leaves camera and day out; the size stands.
        absentOnFailure([&]() -> std::optional<int> {
            const Exiv2::ExifData exif = exifOf(*header, photo);
            facts.camera =
                cameraName(textField(exif, "Exif.Image.Make"), textField(exif, "Exif.Image.Model"));
            if (const auto dateTime = textField(exif, "Exif.Photo.DateTimeOriginal")) {
                facts.taken = takenDay(*dateTime);
            }
            return 0;
        });
        return facts;
    });
}

std::optional<PhotoInfo> info(const fs::path& photo) {
    return absentOnFailure([&]() -> std::optional<PhotoInfo> {
        const auto bytes = PhotoBytes::map(photo);
        return bytes ? info(*bytes) : std::nullopt;
    });
}

AffineTransform uprightTransform(std::uint32_t orientation, Size uprightSize) {
    const double W = uprightSize.width;
    const double H = uprightSize.height;
    switch (orientation) {
    case 2: // mirrored left to right
        return {-1, 0, 0, 1, W, 0};
    case 3: // half a turn
        return {-1, 0, 0, -1, W, H};
    case 4: // mirrored top to bottom
        return {1, 0, 0, -1, 0, H};
    case 5: // mirrored along the main diagonal
        return {0, 1, 1, 0, 0, 0};
    case 6: // a quarter turn clockwise
        return {0, 1, -1, 0, W, 0};
    case 7: // mirrored along the other diagonal
        return {0, -1, -1, 0, W, H};
    case 8: // a quarter turn anticlockwise
        return {0, -1, 1, 0, 0, H};
    default:
        return {};
    }
}

std::optional<Bitmap> preview(const PhotoBytes& photo, int maxPixels) {
    if (maxPixels <= 0) {
        return std::nullopt;
    }
    return absentOnFailure([&]() -> std::optional<Bitmap> {
        const auto header = readHeader(photo);
        if (!header) {
            return std::nullopt;
        }
        return std::optional(
            codecs::photoCodecs().preview(photo, header->decoder, header->orientation, maxPixels));
    });
}

std::optional<Bitmap> preview(const fs::path& photo, int maxPixels) {
    if (maxPixels <= 0) {
        return std::nullopt;
    }
    return absentOnFailure([&]() -> std::optional<Bitmap> {
        const auto bytes = PhotoBytes::map(photo);
        return bytes ? preview(*bytes, maxPixels) : std::nullopt;
    });
}

std::string kindLabel(const fs::path& photo) {
    const std::string ext = photo.extension().string();
    const std::string bare = ext.size() > 1 ? ext.substr(1) : std::string();
    if (text::asciiLowered(bare) == "jpg") {
        return "JPEG";
    }
    std::string upper = bare;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return upper;
}

std::optional<std::string> cameraName(std::optional<std::string_view> make,
                                      std::optional<std::string_view> model) {
    const std::string_view trimmedModel = model ? text::trimmedSpaces(*model) : "";
    const std::string_view trimmedMake = make ? text::trimmedSpaces(*make) : "";
    if (trimmedModel.empty()) {
        return std::nullopt;
    }
    std::vector<std::string> makerWords = words(trimmedMake, " \t,");
    // The first word names the maker even when it is one of the company words.
    if (makerWords.size() > 1) {
        makerWords.erase(std::remove_if(makerWords.begin() + 1, makerWords.end(), isCompanyWord),
                         makerWords.end());
    }
    std::vector<std::string> modelWords = words(trimmedModel, " ");

    // The maker named again at the start of the model is said once: wholly, or by the one word
    // of it the model uses ("Eastman Kodak" with "KODAK DC240" is Kodak).
    const auto same = [](const std::string& a, const std::string& b) {
        return folded(a) == folded(b);
    };
    if (!makerWords.empty()) {
        const bool repeated =
            modelWords.size() >= makerWords.size() &&
            std::equal(makerWords.begin(), makerWords.end(), modelWords.begin(), same);
        if (repeated) {
            modelWords.erase(modelWords.begin(),
                             modelWords.begin() + static_cast<std::ptrdiff_t>(makerWords.size()));
        } else if (const auto word = std::find_if(
                       makerWords.begin(), makerWords.end(),
                       [&](const std::string& w) { return same(w, modelWords.front()); });
                   word != makerWords.end()) {
            makerWords = {*word};
            modelWords.erase(modelWords.begin());
        } else if (folded(std::string(trimmedModel)).starts_with(folded(joined(makerWords)))) {
            // Run together with the rest ("SAMSUNG-SM-G991B"): the model says it all.
            return std::string(trimmedModel);
        }
    }

    // A maker in capitals is a name written loudly when it is one word, an initialism or a
    // name of several words otherwise; a maker in lower case starts with a capital.
    for (std::string& word : makerWords) {
        word = makerWords.size() == 1 && shouted(word) ? titled(word) : capitalised(word);
    }
    // A model wholly in capitals speaks its plain words softly; codes and initialisms stay.
    if (std::none_of(modelWords.begin(), modelWords.end(), hasLowercase)) {
        for (std::string& word : modelWords) {
            if (shouted(word)) {
                word = titled(word);
            }
        }
    }
    const std::string maker = joined(makerWords);
    const std::string rest = joined(modelWords);
    if (maker.empty() || rest.empty()) {
        return maker.empty() ? rest : maker;
    }
    return maker + " " + rest;
}

std::optional<std::string> takenDay(std::string_view dateTime) {
    // Ten characters, counted as code points so a stray multi-byte one is never cut.
    std::size_t end = 0;
    int characters = 0;
    while (end < dateTime.size() && characters < 10) {
        ++end;
        while (end < dateTime.size() &&
               (static_cast<unsigned char>(dateTime[end]) & 0xC0) == 0x80) {
            ++end;
        }
        ++characters;
    }
    if (characters < 10) {
        return std::nullopt;
    }
    return text::replacingAll(dateTime.substr(0, end), ":", "-");
}

} // namespace orvane::photo
