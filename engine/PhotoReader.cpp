#include "engine/PhotoReader.h"

#include "engine/Exiv2.h"
#include "engine/PhotoFile.h"
#include "engine/Text.h"
#include "engine/Vips.h"

#include <exiv2/exiv2.hpp>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <vips/vips8>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <system_error>

namespace orvane::Exporter {

namespace fs = std::filesystem;
using vips::VError;
using vips::VImage;

namespace {

using photofile::Decoder;
using photofile::Header;
using photofile::readHeader;

// Every failure of a reading operation becomes an absent result.
template <class Read>
auto absentOnFailure(Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const VError&) {
        vips_error_clear();
    } catch (const std::exception&) {
    }
    return {};
}

bool swapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

Size uprightSizeOf(const Header& header) {
    const double w = header.image.width();
    const double h = header.image.height();
    return swapsSides(header.orientation) ? Size{h, w} : Size{w, h};
}

// EXIF as libvips found it (JPEG, PNG, HEIF carry it as a blob), else as exiv2 reads the file
// (TIFF keeps these fields in its own directory).
Exiv2::ExifData exifOf(const Header& header, const fs::path& file) {
    ensureExiv2Started();
    Exiv2::ExifData exif;
    if (header.image.get_typeof(VIPS_META_EXIF_NAME) == VIPS_TYPE_BLOB) {
        std::size_t size = 0;
        const auto* data =
            static_cast<const Exiv2::byte*>(header.image.get_blob(VIPS_META_EXIF_NAME, &size));
        // The blob may start with the "Exif\0\0" marker of the JPEG segment.
        static constexpr char marker[] = {'E', 'x', 'i', 'f', '\0', '\0'};
        if (size >= sizeof marker && std::memcmp(data, marker, sizeof marker) == 0) {
            data += sizeof marker;
            size -= sizeof marker;
        }
        if (size > 0) {
            Exiv2::ExifParser::decode(exif, data, static_cast<std::uint32_t>(size));
        }
    }
    if (exif.empty()) {
        auto image = Exiv2::ImageFactory::open(file.string());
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

// Colour bands as 8-bit sRGB: through the embedded profile when there is one that fits, the
// generic CMYK profile for CMYK without one, else libvips' own conversion.
VImage colourToSrgb(VImage image) {
    if (image.get_typeof(VIPS_META_ICC_NAME) != 0) {
        try {
            return image.icc_transform("srgb", VImage::option()
                                                   ->set("embedded", true)
                                                   ->set("intent", VIPS_INTENT_RELATIVE)
                                                   ->set("depth", 8));
        } catch (const VError&) {
            vips_error_clear(); // a profile that does not fit the pixels: ignore it
        }
    }
    if (image.interpretation() == VIPS_INTERPRETATION_CMYK) {
        return image.icc_transform("srgb", VImage::option()
                                               ->set("input_profile", "cmyk")
                                               ->set("intent", VIPS_INTENT_RELATIVE)
                                               ->set("depth", 8));
    }
    image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    return image.format() == VIPS_FORMAT_UCHAR ? image : image.cast(VIPS_FORMAT_UCHAR);
}

// The decoded pixels as 8-bit sRGB with their alpha, if any, scaled to 8 bits alongside. The
// alpha is split off first: a profile transform to 8 bits would leave a 16-bit alpha unscaled.
VImage toSrgb(const VImage& image) {
    if (!image.has_alpha()) {
        return colourToSrgb(image);
    }
    const int colourBands = image.bands() - 1;
    const VImage colour =
        image.extract_band(0, VImage::option()->set("n", colourBands))
            .copy(VImage::option()->set("interpretation", image.interpretation()));
    const bool sixteenBit = image.format() == VIPS_FORMAT_USHORT ||
                            image.interpretation() == VIPS_INTERPRETATION_RGB16 ||
                            image.interpretation() == VIPS_INTERPRETATION_GREY16;
    const VImage alpha = image.extract_band(colourBands) * (sixteenBit ? 255.0 / 65535.0 : 1.0);
    return VImage::bandjoin({colourToSrgb(colour), (alpha + 0.5).cast(VIPS_FORMAT_UCHAR)});
}

// Exactly three 8-bit bands, as the bitmap holds them.
VImage threeBands(VImage image) {
    if (image.format() != VIPS_FORMAT_UCHAR) {
        image = image.cast(VIPS_FORMAT_UCHAR);
    }
    if (image.bands() == 1) {
        return VImage::bandjoin({image, image, image});
    }
    return image.bands() > 3 ? image.extract_band(0, VImage::option()->set("n", 3)) : image;
}

// An uninitialised bitmap; every byte is written by the caller.
Bitmap blankBitmap(int width, int height) {
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    return {
        width, height, 3, stride,
        std::make_shared_for_overwrite<std::uint8_t[]>(stride * static_cast<std::size_t>(height))};
}

// Where the pixels of an image stored w by h go in its upright bitmap: column
// X = ax * x + bx * y + cx and row Y = ay * x + by * y + cy, for the orientation tag.
struct PixelMap {
    int ax, bx, cx, ay, by, cy;

    static PixelMap forOrientation(int orientation, int w, int h) {
        switch (orientation) {
        case 2:
            return {-1, 0, w - 1, 0, 1, 0};
        case 3:
            return {-1, 0, w - 1, 0, -1, h - 1};
        case 4:
            return {1, 0, 0, 0, -1, h - 1};
        case 5:
            return {0, 1, 0, 1, 0, 0};
        case 6:
            return {0, -1, h - 1, 1, 0, 0};
        case 7:
            return {0, -1, h - 1, -1, 0, w - 1};
        case 8:
            return {0, 1, 0, -1, 0, w - 1};
        default:
            return {1, 0, 0, 0, 1, 0};
        }
    }
};

// Receives the finished pipeline's pixels strip by strip, in order, on libvips' write thread,
// and puts each pixel where the orientation says. Turning thus overlaps decoding, and no
// second full-size buffer is needed.
struct UprightWriter {
    Bitmap bitmap;
    std::ptrdiff_t stepX = 0; // destination bytes per source column
    std::ptrdiff_t stepY = 0; // destination bytes per source row
    std::uint8_t* origin = nullptr;

    UprightWriter(int w, int h, int orientation) {
        const bool turned = orientation >= 5 && orientation <= 8;
        bitmap = blankBitmap(turned ? h : w, turned ? w : h);
        const PixelMap map = PixelMap::forOrientation(orientation, w, h);
        const std::ptrdiff_t W = bitmap.width;
        stepX = (map.ay * W + map.ax) * 3;
        stepY = (map.by * W + map.bx) * 3;
        origin = bitmap.pixels.get() + (map.cy * W + map.cx) * 3;
    }

    static int write(VipsRegion* region, VipsRect* area, void* self) {
        static_cast<UprightWriter*>(self)->put(region, *area);
        return 0;
    }

    void put(VipsRegion* region, const VipsRect& area) {
        // Column blocks keep the scattered destination rows of a turned strip in cache.
        constexpr int block = 64;
        for (int bx = area.left; bx < area.left + area.width; bx += block) {
            const int endX = std::min(bx + block, area.left + area.width);
            for (int y = area.top; y < area.top + area.height; ++y) {
                const auto* s =
                    reinterpret_cast<const std::uint8_t*>(VIPS_REGION_ADDR(region, bx, y));
                std::uint8_t* d = origin + y * stepY + bx * stepX;
                for (int x = bx; x < endX; ++x, s += 3, d += stepX) {
                    d[0] = s[0];
                    d[1] = s[1];
                    d[2] = s[2];
                }
            }
        }
    }
};

// The largest JPEG decode-time reduction that still leaves each side at least as long as its
// target. The short side counts too: on a very long, thin photo a reduction by the long side
// alone would leave the short side less than a pixel, which the decoder cannot make.
int jpegShrinkFor(int longSide, int shortSide, int targetLong, int targetShort) {
    for (const int shrink : {8, 4, 2}) {
        if (static_cast<double>(longSide) / shrink >= targetLong &&
            static_cast<double>(shortSide) / shrink >= std::max(1, targetShort)) {
            return shrink;
        }
    }
    return 1;
}

// Runs the pipeline and returns its pixels upright.
Bitmap uprightBitmap(const VImage& image, int orientation) {
    UprightWriter writer(image.width(), image.height(), orientation);
    if (vips_sink_disc(image.get_image(), &UprightWriter::write, &writer) != 0) {
        throw VError();
    }
    return std::move(writer.bitmap);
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

std::optional<Size> uprightSize(const fs::path& photo) {
    return absentOnFailure([&]() -> std::optional<Size> {
        const auto header = readHeader(photo);
        return header ? std::optional(uprightSizeOf(*header)) : std::nullopt;
    });
}

std::optional<PhotoInfo> info(const fs::path& photo) {
    return absentOnFailure([&]() -> std::optional<PhotoInfo> {
        const auto header = readHeader(photo);
        if (!header) {
            return std::nullopt;
        }
        PhotoInfo facts{uprightSizeOf(*header), kindLabel(photo), std::nullopt, std::nullopt};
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

std::optional<Bitmap> preview(const fs::path& photo, int maxPixels) {
    if (maxPixels <= 0) {
        return std::nullopt;
    }
    return absentOnFailure([&]() -> std::optional<Bitmap> {
        const auto header = readHeader(photo);
        if (!header) {
            return std::nullopt;
        }
        // Target size in stored orientation: the long side at most maxPixels, the short side
        // from the photo's own proportions (not from a decode-time reduction's rounding).
        const int w = header->image.width();
        const int h = header->image.height();
        const int longSide = std::max(w, h);
        const int targetLong = std::min(longSide, maxPixels);
        const auto shortFor = [&](int side) {
            return std::max(1, static_cast<int>(
                                   std::lround(static_cast<double>(side) * targetLong / longSide)));
        };
        const int targetW = w >= h ? targetLong : shortFor(w);
        const int targetH = w >= h ? shortFor(h) : targetLong;

        const int shrink =
            header->decoder == Decoder::jpeg
                ? jpegShrinkFor(longSide, std::min(w, h), targetLong, std::min(targetW, targetH))
                : 1;
        // The header's image decodes as it is; only a reduced JPEG decode needs a new one.
        VImage image = shrink > 1
                           ? photofile::open(photo, header->decoder, VIPS_ACCESS_SEQUENTIAL, shrink)
                           : header->image;

        // Transparency is flattened onto white as in a stamped copy; that needs sRGB first.
        const bool alpha = image.has_alpha();
        if (alpha) {
            image = toSrgb(image).flatten(
                VImage::option()->set("background", std::vector<double>{255, 255, 255}));
        }
        if (image.width() != targetW || image.height() != targetH) {
            image = image.resize(static_cast<double>(targetW) / image.width(),
                                 VImage::option()
                                     ->set("vscale", static_cast<double>(targetH) / image.height())
                                     ->set("kernel", VIPS_KERNEL_LANCZOS3));
            // A large reduction goes through whole-number shrinking first, whose rounding can
            // leave a pixel more or less; the edge pixel is repeated or dropped.
            if (image.width() != targetW || image.height() != targetH) {
                image = image.embed(0, 0, targetW, targetH,
                                    VImage::option()->set("extend", VIPS_EXTEND_COPY));
            }
        }
        if (!alpha) {
            image = toSrgb(image); // on the reduced image: far fewer pixels to convert
        }
        return uprightBitmap(threeBands(image), header->orientation);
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
    if (trimmedMake.empty()) {
        return std::string(trimmedModel);
    }
    const icu::Locale& root = icu::Locale::getRoot();
    icu::UnicodeString loweredModel = unicode(trimmedModel);
    icu::UnicodeString loweredMake = unicode(trimmedMake);
    if (loweredModel.toLower(root).startsWith(loweredMake.toLower(root))) {
        return std::string(trimmedModel);
    }
    icu::UnicodeString titled = unicode(trimmedMake);
    titled.toTitle(nullptr, root);
    return utf8(titled) + " " + std::string(trimmedModel);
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

} // namespace orvane::Exporter
