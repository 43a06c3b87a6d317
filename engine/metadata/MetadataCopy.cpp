#include "engine/metadata/MetadataCopy.h"

#include "engine/codecs/heif/Reading.h"
#include "engine/jpeg/Segments.h"
#include "engine/metadata/ExifPictures.h"
#include "engine/metadata/Exiv2.h"
#include "engine/metadata/PhotoshopResources.h"
#include "engine/metadata/Pictures.h"
#include "engine/metadata/PngText.h"
#include "engine/metadata/XmpExtended.h"
#include "engine/metadata/XmpText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

namespace orvane {

namespace {

// TIFF tags that describe how a TIFF file stores its pixels. They are true of the source
// file only; a copy carrying them would describe a layout it does not have.
constexpr std::array<std::uint16_t, 53> imageStructureTags{
    0x00fe, 0x00ff, 0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x0107, 0x0108, 0x0109,
    0x010a, 0x0111, 0x0115, 0x0116, 0x0117, 0x0118, 0x0119, 0x011c, 0x0120, 0x0121,
    0x0122, 0x0123, 0x0124, 0x0125, 0x013d, 0x0140, 0x0142, 0x0143, 0x0144, 0x0145,
    0x014a, 0x014c, 0x0152, 0x0153, 0x0154, 0x0155, 0x015b, 0x0200, 0x0201, 0x0202,
    0x0203, 0x0205, 0x0206, 0x0207, 0x0208, 0x0209, 0x0211, 0x0212, 0x0213, 0x0214,
    0x02bc, // XMP packet: carried as XMP instead
    0x83bb, // IPTC block: carried as IPTC instead
    0x8773, // ICC profile: carried as the copy's own profile
};

constexpr std::uint16_t photoshopResourcesTag = 0x8649;

bool isImageStructureTag(const Exiv2::Exifdatum& datum) {
    return std::find(imageStructureTags.begin(), imageStructureTags.end(), datum.tag()) !=
           imageStructureTags.end();
}

// Groups that belong to other images of a TIFF file (further pages, sub-images).
bool isOtherImageGroup(const std::string& group) {
    return group.rfind("SubImage", 0) == 0 || group.rfind("SubThumb", 0) == 0 ||
           (group.rfind("Image", 0) == 0 && group != "Image");
}

// Tags that hold, or point to, a smaller picture of the photo inside maker notes or further
// directories: it shows the photo without the mark.
constexpr std::array<std::string_view, 12> embeddedPictureTags{
    "PreviewImage",          "PreviewImageStart",
    "PreviewImageLength",    "PreviewOffset",
    "PreviewLength",         "ThumbnailImage",
    "ThumbnailOffset",       "ThumbnailLength",
    "JPEGInterchangeFormat", "JPEGInterchangeFormatLength",
    "JpgFromRawStart",       "JpgFromRawLength",
};

bool isEmbeddedPicture(const Exiv2::Exifdatum& datum) {
    return std::find(embeddedPictureTags.begin(), embeddedPictureTags.end(), datum.tagName()) !=
           embeddedPictureTags.end();
}

template <typename Predicate>
void eraseIf(Exiv2::ExifData& exif, Predicate predicate) {
    for (auto it = exif.begin(); it != exif.end();) {
        it = predicate(*it) ? exif.erase(it) : std::next(it);
    }
}

// A field's bytes as the source file held them.
std::vector<std::uint8_t> bytesOf(const Exiv2::ExifData& exif, const char* key,
                                  Exiv2::ByteOrder order) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->size() <= 0) {
        return {};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(it->size()));
    it->copy(bytes.data(), order);
    return bytes;
}

// The EXIF block exiv2 wrote into a JPEG header, with its pictures blanked where they stand;
// `thumbnail` is the copy's own, drawn from the stamped pixels.
void blankPicturesInHeader(std::vector<std::uint8_t>& head,
                           std::span<const std::uint8_t> thumbnail) {
    std::size_t at = 2; // after the start-of-image marker
    while (at + 4 <= head.size() && head[at] == 0xff && head[at + 1] != 0xda) {
        const std::size_t length = (std::size_t{head[at + 2]} << 8) | head[at + 3];
        if (length < 2 || length > head.size() - at - 2) {
            return;
        }
        if (head[at + 1] == 0xe1 && length >= 2 + 6 &&
            std::memcmp(&head[at + 4], "Exif\0\0", 6) == 0) {
            const auto begin = head.begin() + static_cast<std::ptrdiff_t>(at + 4 + 6);
            const auto end = head.begin() + static_cast<std::ptrdiff_t>(at + 2 + length);
            std::vector<std::uint8_t> tiff(begin, end);
            exif::blankPictures(tiff, thumbnail);
            std::copy(tiff.begin(), tiff.end(), begin);
            return;
        }
        at += 2 + length;
    }
}

} // namespace

int exifOrientation(const Exiv2::ExifData& exif) {
    const auto tagged = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (tagged == exif.end() || tagged->count() == 0) {
        return 1;
    }
    const long value = tagged->toLong();
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
}

// Everything before it is the file's header, which is all metadata writing has to touch.
std::size_t MetadataCopy::endOfHeader(std::span<const std::uint8_t> jpeg) {
    std::size_t at = 2; // after the start-of-image marker
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xff) {
            break;
        }
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xff) {
            ++at; // fill byte
            continue;
        }
        const std::size_t length = (std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
        at += 2 + length;
        if (marker == 0xda) {
            if (at <= jpeg.size()) {
                return at;
            }
            break;
        }
    }
    throw Exiv2::Error(Exiv2::kerNotAJpeg);
}

// A HEIF photo's blocks, each parsed on its own: EXIF that cannot be parsed is left out, XMP
// that cannot be parsed is kept as it stands, and neither takes the other with it.
MetadataCopy MetadataCopy::fromHeif(const HeifMetadata& blocks) {
    MetadataCopy copy;
    if (!blocks.exif.empty()) {
        try {
            copy.byteOrder_ = Exiv2::ExifParser::decode(
                copy.exif_, blocks.exif.data(), static_cast<std::uint32_t>(blocks.exif.size()));
            if (copy.byteOrder_ == Exiv2::invalidByteOrder) {
                copy.byteOrder_ = Exiv2::littleEndian;
            }
        } catch (const std::exception&) {
            copy.exif_.clear();
        }
    }
    copy.xmpPacket_ = blocks.xmp;
    try {
        if (!copy.xmpPacket_.empty() && Exiv2::XmpParser::decode(copy.xmp_, copy.xmpPacket_) != 0) {
            copy.xmp_.clear();
        }
    } catch (const std::exception&) {
        copy.xmp_.clear();
    }
    copy.orientation_ = exifOrientation(copy.exif_);
    return copy;
}

MetadataCopy MetadataCopy::read(const PhotoBytes& source) {
    ensureExiv2Started();
    if (const auto blocks = heifMetadataOf(source)) {
        return fromHeif(*blocks);
    }
    MetadataCopy copy;
    try {
        const std::span<const std::uint8_t> bytes = source.bytes();
        const auto image = Exiv2::ImageFactory::open(bytes.data(), static_cast<long>(bytes.size()));
        image->readMetadata();
        copy.exif_ = image->exifData();
        copy.iptc_ = image->iptcData();
        copy.xmp_ = image->xmpData();
        // The packet as the file holds it, rather than exiv2's serialisation of what it parsed.
        // A TIFF holds it in a tag, whose text exiv2 parses without keeping it as the packet.
        image->writeXmpFromPacket(true);
        copy.xmpPacket_ = image->xmpPacket();
        const auto tag = copy.exif_.findKey(Exiv2::ExifKey("Exif.Image.XMLPacket"));
        if (copy.xmpPacket_.empty() && tag != copy.exif_.end() && tag->size() > 0) {
            copy.xmpPacket_.resize(tag->size());
            tag->copy(reinterpret_cast<Exiv2::byte*>(copy.xmpPacket_.data()), Exiv2::bigEndian);
        }
        if (copy.xmpPacket_.empty() && !copy.xmp_.empty()) {
            image->writeXmpFromPacket(false);
            copy.xmpPacket_ = image->xmpPacket();
        }
        copy.byteOrder_ = image->byteOrder() == Exiv2::invalidByteOrder ? Exiv2::littleEndian
                                                                        : image->byteOrder();
        copy.fromTiff_ = image->mimeType() == "image/tiff";
        copy.orientation_ = exifOrientation(copy.exif_);
        copy.photoshopResources_ =
            bytesOf(copy.exif_, "Exif.Image.ImageResources", copy.byteOrder_);
        copy.iptcBlock_ = bytesOf(copy.exif_, "Exif.Image.IPTCNAA", copy.byteOrder_);
        if (image->mimeType() == "image/png") {
            copy.addPngFacts(source.bytes());
        }
        // In a TIFF the second directory is another page, not a thumbnail.
        if (!copy.fromTiff_) {
            copy.hadThumbnail_ = Exiv2::ExifThumbC(copy.exif_).copy().size_ > 0;
        }
    } catch (const std::exception&) {
        // Exiv2's own errors, and what the standard library throws for it on damaged data. A
        // PNG's text is read here, and survives a damaged chunk that exiv2 gives up on.
        MetadataCopy nothing;
        nothing.parsed_ = false;
        nothing.addPngFacts(source.bytes());
        return nothing;
    }
    return copy;
}

// What exiv2 left unread in a PNG. Should it fail part way, what was added stays: the copy is
// good either way.
void MetadataCopy::addPngFacts(std::span<const std::uint8_t> source) {
    try {
        const png::Facts facts = png::readFacts(source);
        if (facts.density) {
            density_.emplace(facts.density->x, facts.density->y);
        }
        // A packet exiv2 could not parse is carried as it stands.
        const bool xmpEditable = xmpPacket_.empty() || !xmp_.empty();
        xmpAdded_ = png::addTexts(facts.texts, exif_, xmpEditable ? &xmp_ : nullptr);
    } catch (const std::exception&) {
    }
}

void MetadataCopy::makeUpright(Size upright, bool sourceWasRotated) {
    const bool hadExif = !exif_.empty();
    if (fromTiff_) {
        eraseIf(exif_, [](const Exiv2::Exifdatum& d) {
            return d.groupName() == "Image" && isImageStructureTag(d);
        });
    }
    Exiv2::ExifThumb(exif_).erase();
    eraseIf(exif_, [](const Exiv2::Exifdatum& d) {
        return isOtherImageGroup(d.groupName()) || isEmbeddedPicture(d) ||
               (d.groupName() == "Image" && d.tag() == photoshopResourcesTag);
    });

    for (auto& datum : exif_) {
        if (datum.tagName() == "Orientation") {
            datum = static_cast<std::uint16_t>(1);
        }
    }
    exif_["Exif.Image.Orientation"] = static_cast<std::uint16_t>(1);
    // What every EXIF block of a JPEG must hold, for copies of photos that had little or none.
    const auto ensure = [this](const char* key, const auto& value) {
        if (exif_.findKey(Exiv2::ExifKey(key)) == exif_.end()) {
            exif_[key] = value;
        }
    };
    const auto [xResolution, yResolution] =
        density_.value_or(std::pair(Exiv2::URational(72, 1), Exiv2::URational(72, 1)));
    ensure("Exif.Image.XResolution", xResolution);
    ensure("Exif.Image.YResolution", yResolution);
    ensure("Exif.Image.ResolutionUnit", static_cast<std::uint16_t>(2));
    ensure("Exif.Image.YCbCrPositioning", static_cast<std::uint16_t>(1));
    // GPS data says which version of its fields it follows; some writers leave that out.
    if (std::any_of(exif_.begin(), exif_.end(),
                    [](const Exiv2::Exifdatum& d) { return d.groupName() == "GPSInfo"; })) {
        ensure("Exif.GPSInfo.GPSVersionID",
               Exiv2::DataValue(std::array<Exiv2::byte, 4>{2, 3, 0, 0}.data(), 4,
                                Exiv2::invalidByteOrder, Exiv2::unsignedByte));
    }
    if (hadExif) {
        exif_["Exif.Photo.PixelXDimension"] = static_cast<std::uint32_t>(upright.width);
        exif_["Exif.Photo.PixelYDimension"] = static_cast<std::uint32_t>(upright.height);
        // An EXIF directory must also say its version and how its pixels are stored.
        ensure("Exif.Photo.ExifVersion",
               Exiv2::DataValue(reinterpret_cast<const Exiv2::byte*>("0232"), 4));
        ensure("Exif.Photo.ComponentsConfiguration",
               Exiv2::DataValue(std::array<Exiv2::byte, 4>{1, 2, 3, 0}.data(), 4));
        ensure("Exif.Photo.FlashpixVersion",
               Exiv2::DataValue(reinterpret_cast<const Exiv2::byte*>("0100"), 4));
        ensure("Exif.Photo.ColorSpace", static_cast<std::uint16_t>(1));
    }

    // An IPTC object preview shows the photo without the mark; its format and version go with it.
    bool previewDropped = false;
    for (auto it = iptc_.begin(); it != iptc_.end();) {
        std::vector<std::uint8_t> bytes(it->size());
        it->copy(bytes.data(), Exiv2::bigEndian);
        const bool picture = pictures::holdsPicture(bytes);
        previewDropped = previewDropped || picture;
        it = picture ? iptc_.erase(it) : std::next(it);
    }
    for (const char* key :
         {"Iptc.Application2.PreviewFormat", "Iptc.Application2.PreviewVersion"}) {
        if (const auto it = iptc_.findKey(Exiv2::IptcKey(key));
            previewDropped && it != iptc_.end()) {
            iptc_.erase(it);
        }
    }

    if (xmpPacket_.empty()) {
        // A photo without XMP, turned for the copy: readers that trust XMP must see it upright.
        // A PNG's text found a place in properties of their own.
        if (sourceWasRotated) {
            xmp_["Xmp.tiff.Orientation"] = "1";
        }
        if ((sourceWasRotated || xmpAdded_) &&
            Exiv2::XmpParser::encode(xmpPacket_, xmp_, Exiv2::XmpParser::useCompactFormat) == 0) {
            xmpChanged_ = true;
        }
        return;
    }
    if (xmpAdded_) {
        // A PNG's packet that gained the PNG's text is written out once, then edited like any.
        std::string packet;
        if (Exiv2::XmpParser::encode(packet, xmp_, Exiv2::XmpParser::useCompactFormat) == 0) {
            xmpPacket_ = std::move(packet);
        }
    }
    // The packet is edited in its text, so that all it holds besides stays as it was written.
    // One that exiv2 could not parse, or whose edit it could not, is carried as it stands,
    // upright in its text, unless it holds a picture (see xmp::forCopyUnedited).
    std::optional<xmp::EditedPacket> edited;
    if (!xmp_.empty()) {
        edited = xmp::forCopy(xmpPacket_, {std::to_string(static_cast<long>(upright.width)),
                                           std::to_string(static_cast<long>(upright.height)),
                                           sourceWasRotated});
    }
    Exiv2::XmpData properties;
    try {
        if (edited && edited->changed &&
            Exiv2::XmpParser::decode(properties, edited->packet) != 0) {
            edited.reset();
        }
    } catch (const std::exception&) {
        edited.reset();
    }
    if (edited) {
        xmpChanged_ = edited->changed;
        if (xmpChanged_) {
            xmpPacket_ = std::move(edited->packet);
            xmp_ = std::move(properties);
        }
    } else if (auto packet = xmp::forCopyUnedited(xmpPacket_)) {
        xmpChanged_ = *packet != xmpPacket_;
        xmpPacket_ = std::move(*packet);
    } else {
        xmpChanged_ = true;
        xmpPacket_.clear();
        xmp_.clear();
    }
}

MetadataCopy::JpegFile MetadataCopy::embeddedInJpeg(std::span<const std::uint8_t> jpeg,
                                                    const std::string& icc,
                                                    std::span<const std::uint8_t> thumbnail) const {
    ensureExiv2Started();
    const std::size_t restAt = endOfHeader(jpeg);
    // A JPEG holds at most 64 KB of EXIF. Should the fresh thumbnail not fit beside the rest,
    // the copy goes without one rather than without its metadata.
    if (hadThumbnail_ && !thumbnail.empty()) {
        try {
            return embedded(jpeg, restAt, icc, thumbnail, true);
        } catch (const Exiv2::AnyError&) {
        }
    }
    try {
        return embedded(jpeg, restAt, icc, {}, true);
    } catch (const Exiv2::AnyError&) {
        // An XMP packet larger than a JPEG segment holds (about 64 KB) cannot be written; the
        // copy keeps everything else.
        return embedded(jpeg, restAt, icc, {}, false);
    }
}

MetadataCopy::JpegFile MetadataCopy::embedded(std::span<const std::uint8_t> jpeg,
                                              std::size_t restAt, const std::string& icc,
                                              std::span<const std::uint8_t> thumbnail,
                                              bool withXmp) const {
    const auto image = Exiv2::ImageFactory::open(jpeg.data(), static_cast<long>(restAt));
    Exiv2::ExifData exif = exif_;
    if (!thumbnail.empty()) {
        Exiv2::ExifThumb(exif).setJpegThumbnail(
            thumbnail.data(), static_cast<long>(thumbnail.size()), Exiv2::URational(72, 1),
            Exiv2::URational(72, 1), 2);
    }
    image->setByteOrder(byteOrder_);
    image->setExifData(exif);
    // XMP beyond one segment's room goes into segments of its own, which exiv2 cannot write;
    // so does the Photoshop block, IPTC and all, since exiv2 would write only the IPTC.
    std::vector<jpeg::Segment> inserted;
    if (withXmp && !xmpPacket_.empty()) {
        const std::string packet = xmpPacketAlone();
        inserted = xmp::jpegSegments(packet);
        if (inserted.size() == 1) {
            inserted.clear();
            image->setXmpPacket(packet);
            image->writeXmpFromPacket(true);
        }
    }
    for (jpeg::Segment& s :
         jpeg::photoshopSegments(photoshop::copyBlock(photoshopResources_, iptcBlock_, iptc_))) {
        inserted.push_back(std::move(s));
    }
    if (!icc.empty()) {
        Exiv2::DataBuf profile(reinterpret_cast<const Exiv2::byte*>(icc.data()),
                               static_cast<long>(icc.size()));
        image->setIccProfile(profile, false);
    }
    image->writeMetadata();

    Exiv2::BasicIo& io = image->io();
    io.open();
    const long size = io.size();
    JpegFile file{std::vector<std::uint8_t>(static_cast<std::size_t>(size)), restAt};
    io.seek(0, Exiv2::BasicIo::beg);
    if (size > 0 && io.read(file.head.data(), size) != size) {
        throw Exiv2::Error(Exiv2::kerFailedToReadImageData);
    }
    io.close();
    blankPicturesInHeader(file.head, thumbnail);
    if (!inserted.empty()) {
        const auto frame = jpeg::firstFrameSegment(file.head, file.head.size());
        if (!frame) {
            throw Exiv2::Error(Exiv2::kerNotAJpeg);
        }
        std::vector<std::uint8_t> bytes;
        for (const jpeg::Segment& s : inserted) {
            jpeg::append(bytes, s);
        }
        file.head.insert(file.head.begin() + static_cast<std::ptrdiff_t>(*frame), bytes.begin(),
                         bytes.end());
    }
    return file;
}

std::string MetadataCopy::xmpPacketAlone() const {
    return xmp::withProperty(xmpPacket_, xmp::noteNamespace, xmp::extensionProperty, std::nullopt)
        .value_or(xmpPacket_);
}

std::vector<std::uint8_t> MetadataCopy::exifBlock() const {
    if (exif_.empty()) {
        return {};
    }
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, nullptr, 0, byteOrder_, exif_);
    std::vector<std::uint8_t> tiff(blob.begin(), blob.end());
    exif::blankPictures(tiff);
    return tiff;
}

} // namespace orvane
