#include "engine/metadata/JpegCarry.h"

#include "engine/jpeg/Segments.h"
#include "engine/jpeg/Thumbnail.h"
#include "engine/metadata/ExifInPlace.h"
#include "engine/metadata/Pictures.h"
#include "engine/metadata/XmpExtended.h"
#include "engine/metadata/XmpText.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

namespace orvane {

using jpeg::Segment;

namespace {

constexpr std::string_view exifSignature{"Exif\0\0", 6};
constexpr std::string_view xmpSignature{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view jfifSignature{"JFIF\0", 5};
constexpr std::size_t jfifSize = 14; // signature, version, units, densities, no thumbnail
constexpr std::size_t maxPayload = 65533;
// Sides and qualities for a thumbnail that has to fit a camera's smaller one.
constexpr std::pair<int, int> smallerThumbnails[] = {{160, 60}, {128, 50}, {96, 45}, {64, 40}};

Segment payloadSegment(std::uint8_t marker, std::string_view signature,
                       std::span<const std::uint8_t> body) {
    Segment s{marker, {signature.begin(), signature.end()}};
    s.payload.insert(s.payload.end(), body.begin(), body.end());
    return s;
}

// The EXIF segment of the copy: the source's, edited where it stands; or, for a source
// without one, the block exiv2 makes from what it read. Nothing when neither works.
std::optional<Segment> exifSegment(const std::vector<Segment>& source, const MetadataCopy& metadata,
                                   Size upright, std::span<const std::uint8_t> thumbnail) {
    for (const Segment& s : source) {
        if (s.isApp(1) && s.startsWith(exifSignature)) {
            std::vector<std::uint8_t> tiff(s.payload.begin() + exifSignature.size(),
                                           s.payload.end());
            // The fresh thumbnail must fit the old one's place; smaller ones are made from it
            // (decoding the whole copy again would cost more than the stamping itself).
            const std::vector<std::uint8_t> first(thumbnail.begin(), thumbnail.end());
            jpeg::Encoded smaller;
            const std::size_t room = exif::thumbnailRoom(tiff);
            for (const auto& [side, quality] : smallerThumbnails) {
                if (thumbnail.empty() || thumbnail.size() <= room) {
                    break;
                }
                smaller = jpeg::thumbnail(first, side, quality);
                thumbnail = smaller.span();
            }
            const exif::InPlaceEdit edit{static_cast<int>(upright.width),
                                         static_cast<int>(upright.height), thumbnail};
            if (!exif::editInPlace(tiff, edit)) {
                return std::nullopt;
            }
            return payloadSegment(0xe1, exifSignature, tiff);
        }
    }
    const std::vector<std::uint8_t> block = metadata.exifBlock();
    if (block.empty() || block.size() + exifSignature.size() > maxPayload) {
        return Segment{0, {}}; // nothing to write
    }
    return payloadSegment(0xe1, exifSignature, block);
}

// What the copy changes in packets beside its main one, which say nothing of its orientation.
xmp::CopyChanges sizeOf(Size upright) {
    return {std::to_string(static_cast<long>(upright.width)),
            std::to_string(static_cast<long>(upright.height))};
}

// A stray second packet, which readers pass over, edited like the others, also when it cannot
// be walked (see xmp::forCopyUnedited); left out when the edit no longer fits its segment.
std::optional<Segment> strayPacket(const Segment& s, Size upright) {
    const std::string_view body(reinterpret_cast<const char*>(s.payload.data()) +
                                    xmpSignature.size(),
                                s.payload.size() - xmpSignature.size());
    std::optional<std::string> packet;
    if (auto edited = xmp::forCopy(body, sizeOf(upright))) {
        packet = std::move(edited->packet);
    } else {
        packet = xmp::forCopyUnedited(std::string(body));
    }
    if (!packet || packet->size() + xmpSignature.size() > maxPayload) {
        return std::nullopt;
    }
    if (*packet == body) {
        return s;
    }
    return payloadSegment(0xe1, xmpSignature,
                          {reinterpret_cast<const std::uint8_t*>(packet->data()), packet->size()});
}

// The copy's XMP segments, and the name of the photo's extended packet when its segments follow
// them as they stand.
struct CarriedXmp {
    std::vector<Segment> segments;
    std::string sourceExtension;
};

// The packet as changed for the copy, or the photo's own when nothing had to change. The extended
// packet it names is joined from the photo's segments and edited like it: carried as it stands
// when nothing in it changes, written afresh under a new name when something does, and left out,
// named no more, when nothing is left in it or it cannot be joined or read; extension segments
// that no packet names are left out too. A packet that has outgrown a segment is split afresh.
CarriedXmp carriedXmp(const std::vector<Segment>& source, const Segment& sourceXmp,
                      const MetadataCopy& metadata, Size upright) {
    std::string packet = metadata.xmpPacket();
    if (!metadata.xmpChanged() && !sourceXmp.payload.empty()) {
        packet.assign(sourceXmp.payload.begin() + static_cast<std::ptrdiff_t>(xmpSignature.size()),
                      sourceXmp.payload.end());
    }
    std::string extension;
    if (const auto guid = xmp::property(packet, xmp::noteNamespace, xmp::extensionProperty)) {
        const auto joined = xmp::joinedExtension(source, *guid);
        const auto edited = joined ? xmp::forCopy(*joined, sizeOf(upright)) : std::nullopt;
        if (edited && !edited->changed && packet.size() + xmpSignature.size() <= maxPayload) {
            return {xmp::jpegSegments(packet), *guid};
        }
        if (edited && edited->propertiesLeft > 0) {
            extension = edited->packet;
        }
        const std::string name = extension.empty() ? std::string() : xmp::extensionGuid(extension);
        packet = xmp::withProperty(packet, xmp::noteNamespace, xmp::extensionProperty,
                                   extension.empty() ? std::nullopt
                                                     : std::optional<std::string_view>(name))
                     .value_or(packet);
    }
    return {xmp::jpegSegments(packet, extension), {}};
}

bool isDropped(const Segment& s) {
    return (s.isApp(0) && s.startsWith({"JFXX\0", 5})) || // a thumbnail
           (s.isApp(2) && (s.startsWith({"ICC_PROFILE\0", 12}) || s.startsWith({"MPF\0", 4}) ||
                           s.startsWith({"FPXR\0", 5}))) || // further images, preview streams
           (s.isApp(14) && s.startsWith("Adobe"));          // how the source's pixels were encoded
}

// The kind of a segment this code does not read: its marker and the name its payload starts
// with (up to a NUL within the first bytes, else its first four bytes).
using Kind = std::pair<std::uint8_t, std::string>;

Kind kindOf(const Segment& s) {
    const auto& p = s.payload;
    const auto nameEnd =
        p.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(p.size(), 32));
    const auto nul = std::find(p.begin(), nameEnd, 0);
    const auto end =
        nul != nameEnd
            ? nul
            : p.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(p.size(), 4));
    return {s.marker, std::string(p.begin(), end)};
}

// The pictures in each segment, and the kinds of segment that hold part of a picture split over
// several segments, or a picture that runs on past its segment: a part shows the photo only
// with the rest, and the rest cannot be told from other data, so the kind goes as a whole.
struct SegmentPictures {
    std::vector<std::vector<pictures::Found>> found; // by segment
    std::set<Kind> splitKinds;
};

SegmentPictures picturesIn(const std::vector<Segment>& segments) {
    SegmentPictures out;
    for (const Segment& s : segments) {
        out.found.push_back(pictures::find(s.payload));
        if (std::any_of(out.found.back().begin(), out.found.back().end(),
                        [](const pictures::Found& f) { return !f.whole; })) {
            out.splitKinds.insert(kindOf(s));
        }
    }
    return out;
}

// The segment with `found` pictures blanked where they stand, so that the rest of the block
// reads as before.
Segment withPicturesBlanked(Segment s, const std::vector<pictures::Found>& found) {
    for (const pictures::Found& f : found) {
        std::fill_n(s.payload.begin() + static_cast<std::ptrdiff_t>(f.at), f.size, 0);
    }
    return s;
}

bool isPhotoshop(const Segment& s) {
    return s.isApp(13) && s.startsWith(jpeg::photoshopSignature);
}

// The photo's Photoshop block, which readers join from all its segments, with only what a copy
// may carry, split afresh. Nothing when it cannot be walked.
std::vector<Segment> carriedPhotoshop(const std::vector<Segment>& segments) {
    std::vector<std::uint8_t> block;
    for (const Segment& s : segments) {
        if (isPhotoshop(s)) {
            block.insert(block.end(),
                         s.payload.begin() +
                             static_cast<std::ptrdiff_t>(jpeg::photoshopSignature.size()),
                         s.payload.end());
        }
    }
    const auto kept = jpeg::carriedPhotoshopBlock(
        block, [](std::span<const std::uint8_t> bytes) { return pictures::holdsPicture(bytes); });
    return kept ? jpeg::photoshopSegments(*kept) : std::vector<Segment>{};
}

} // namespace

std::optional<MetadataCopy::JpegFile> carriedJpegHeader(std::span<const std::uint8_t> source,
                                                        std::span<const std::uint8_t> jpeg,
                                                        const std::string& icc,
                                                        const MetadataCopy& metadata, Size upright,
                                                        std::span<const std::uint8_t> thumbnail) {
    const auto segments = jpeg::readHeaderSegments(source);
    if (!segments) {
        return std::nullopt;
    }
    const std::size_t restAt = MetadataCopy::endOfHeader(jpeg);
    const auto frame = jpeg::firstFrameSegment(jpeg, restAt);
    if (!frame) {
        return std::nullopt;
    }
    auto exif = exifSegment(*segments, metadata, upright, thumbnail);
    if (!exif) {
        return std::nullopt;
    }

    // The photo's segments in their order, each carried, edited or left out. What the copy
    // needs and the photo lacked (EXIF, XMP saying upright) comes near the start.
    MetadataCopy::JpegFile file{{0xff, 0xd8}, restAt};
    std::vector<std::uint8_t>& head = file.head;
    bool hadExif = false;
    bool hadXmp = false;
    bool exifWritten = false;
    bool xmpWritten = false;
    const auto appendAll = [&head](const std::vector<Segment>& segments) {
        for (const Segment& s : segments) {
            jpeg::append(head, s);
        }
    };
    Segment sourceXmp{0xe1, {}};
    for (const Segment& s : *segments) {
        hadExif = hadExif || (s.isApp(1) && s.startsWith(exifSignature));
        if (s.isApp(1) && s.startsWith(xmpSignature) && !std::exchange(hadXmp, true)) {
            sourceXmp = s;
        }
    }
    const CarriedXmp carried = carriedXmp(*segments, sourceXmp, metadata, upright);
    const std::vector<Segment>& xmp = carried.segments;
    const SegmentPictures found = picturesIn(*segments);
    bool photoshopWritten = false;
    const auto addMissing = [&] {
        if (!hadExif && exif->marker != 0) {
            jpeg::append(head, *exif);
        }
        if (!hadXmp) {
            appendAll(xmp);
        }
    };
    // After a leading APP0 block (JFIF, or a camera's own), which readers expect first.
    const bool leadingApp0 =
        !segments->empty() && segments->front().isApp(0) && !isDropped(segments->front());
    if (!leadingApp0) {
        addMissing();
    }
    for (std::size_t i = 0; i < segments->size(); ++i) {
        const Segment& s = (*segments)[i];
        if (isDropped(s)) {
            continue;
        }
        if (s.isApp(0) && s.startsWith(jfifSignature)) {
            if (s.payload.size() >= jfifSize) {
                // The density as the photo had it; a JFIF thumbnail would show it unmarked.
                Segment kept{0xe0, {s.payload.begin(), s.payload.begin() + jfifSize}};
                kept.payload[12] = kept.payload[13] = 0;
                jpeg::append(head, kept);
            }
        } else if (s.isApp(1) && s.startsWith(exifSignature)) {
            if (!std::exchange(exifWritten, true)) { // the first block; a second is a stray
                jpeg::append(head, *exif);
            }
        } else if (s.isApp(1) && s.startsWith(xmpSignature)) {
            if (!std::exchange(xmpWritten, true)) {
                appendAll(xmp);
            } else if (const auto stray = strayPacket(s, upright)) {
                jpeg::append(head, *stray);
            }
        } else if (xmp::isExtension(s)) {
            if (!carried.sourceExtension.empty() && xmp::isExtension(s, carried.sourceExtension)) {
                jpeg::append(head, s);
            }
        } else if (isPhotoshop(s)) {
            if (!std::exchange(photoshopWritten, true)) {
                appendAll(carriedPhotoshop(*segments));
            }
        } else if (!found.splitKinds.contains(kindOf(s))) {
            jpeg::append(head, withPicturesBlanked(s, found.found[i]));
        }
    }
    if (leadingApp0) {
        addMissing();
    }
    for (const Segment& s : jpeg::iccSegments(icc)) {
        jpeg::append(head, s);
    }
    head.insert(head.end(), jpeg.begin() + static_cast<long>(*frame),
                jpeg.begin() + static_cast<long>(restAt));
    return file;
}

} // namespace orvane
