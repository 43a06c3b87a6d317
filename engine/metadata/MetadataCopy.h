#pragma once

#include "engine/Geometry.h"
#include "engine/PhotoBytes.h"

#include <cstdint>
#include <exiv2/exiv2.hpp>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

struct HeifMetadata;

// The EXIF orientation, 1 when there is none or one outside 1..8.
int exifOrientation(const Exiv2::ExifData& exif);

// A source photo's descriptive metadata (EXIF with GPS and maker notes, IPTC, XMP), carried
// into a stamped copy whose pixels are upright. Engine-internal; throws Exiv2::AnyError.
class MetadataCopy {
public:
    // What exiv2 finds in the photo; nothing when the file has no metadata or exiv2 cannot
    // parse it, since a copy without metadata is still a good copy. A PNG's text and pixel
    // density, which exiv2 does not read, are added as png::readFacts and png::addTexts say.
    static MetadataCopy read(const PhotoBytes& source);

    // Every orientation field becomes 1 and the pixel dimensions become `upright`. XMP gains
    // tiff:Orientation when the source was not upright. A TIFF source loses the tags that
    // describe its own file layout (strips, bits per sample, compression...), which would be
    // wrong in the copy. The old EXIF thumbnail, previews in maker notes, further images and the
    // pictures kept in XMP are dropped: they show the unstamped photo. Photoshop resources leave
    // the EXIF, where they have no place; a JPEG copy has them in its Photoshop block. GPS data
    // without its version gets one. The XMP packet is edited in its text (see xmp::forCopy); one
    // that could not be parsed keeps its text, with any orientation in it set to 1, or is left
    // out when it holds a picture.
    void makeUpright(Size upright, bool sourceWasRotated);

    // False when exiv2 could not parse the source, so its orientation is not known here.
    bool parsed() const { return parsed_; }

    // The source's EXIF orientation, 1 when it has none or one outside 1..8.
    int orientation() const { return orientation_; }

    // True when the source carried an EXIF thumbnail, so the copy should get a fresh one.
    bool hadThumbnail() const { return hadThumbnail_; }

    // A JPEG file from `jpeg` (written without metadata) with this metadata, the `icc` profile
    // and, when the source had one, `thumbnail` (a small JPEG of the stamped pixels) as its
    // EXIF thumbnail: the file is `head` followed by jpeg[restAt...]. Only the header part of
    // the JPEG is rewritten, so the compressed pixels are never copied. The IPTC goes into a
    // Photoshop block with the source's other Photoshop resources (see photoshop::copyBlock).
    struct JpegFile {
        std::vector<std::uint8_t> head;
        std::size_t restAt = 0;
    };
    JpegFile embeddedInJpeg(std::span<const std::uint8_t> jpeg, const std::string& icc,
                            std::span<const std::uint8_t> thumbnail) const;

    // The EXIF as a TIFF-structured block (byte order of the source), empty when there is none.
    // Like the EXIF block of embeddedInJpeg's file, it holds no picture but the copy's own
    // thumbnail, and no pointer to one that is gone (see exif::blankPictures).
    std::vector<std::uint8_t> exifBlock() const;

    // The XMP packet: the source's own bytes when nothing had to change. Empty when there is
    // none, or it was left out.
    const std::string& xmpPacket() const { return xmpPacket_; }
    // The packet for a copy that carries no extended XMP: without the property naming an
    // extended packet, which would send readers after one that is not there.
    std::string xmpPacketAlone() const;
    // Whether the packet was changed for the copy (orientation, pixel size, pictures).
    bool xmpChanged() const { return xmpChanged_; }
    // The packet's properties, as changed; empty when it could not be parsed.
    const Exiv2::XmpData& xmp() const { return xmp_; }

    // Where the compressed data of a JPEG begins: just after the header of its first scan.
    // Throws Exiv2::Error when there is no scan.
    static std::size_t endOfHeader(std::span<const std::uint8_t> jpeg);

    const Exiv2::ExifData& exif() const { return exif_; }
    const Exiv2::IptcData& iptc() const { return iptc_; }

private:
    static MetadataCopy fromHeif(const HeifMetadata& blocks);
    void addPngFacts(std::span<const std::uint8_t> source);
    JpegFile embedded(std::span<const std::uint8_t> jpeg, std::size_t restAt,
                      const std::string& icc, std::span<const std::uint8_t> thumbnail,
                      bool withXmp) const;

    Exiv2::ExifData exif_;
    Exiv2::IptcData iptc_;
    // As the source's EXIF held them (TIFF tags 0x8649 and 0x83bb), for the Photoshop block.
    std::vector<std::uint8_t> photoshopResources_;
    std::vector<std::uint8_t> iptcBlock_;
    // Pixels per inch from a PNG's pHYs, for a copy whose EXIF does not say.
    std::optional<std::pair<Exiv2::URational, Exiv2::URational>> density_;
    Exiv2::XmpData xmp_;
    std::string xmpPacket_;
    bool xmpChanged_ = false;
    bool xmpAdded_ = false; // properties added to what the packet said
    Exiv2::ByteOrder byteOrder_ = Exiv2::littleEndian;
    bool fromTiff_ = false;
    bool hadThumbnail_ = false;
    int orientation_ = 1;
    bool parsed_ = true;
};

} // namespace orvane
