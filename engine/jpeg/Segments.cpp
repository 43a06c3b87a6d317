/*
 * Splits a JPEG's header into marker segments and writes them back, and rebuilds Photoshop
 * resource blocks so that a copy carries the source's own bytes, less the pictures of the unmarked
 * photo. readHeaderSegments copies each segment up to the first frame or scan marker, and append
 * and iccSegments produce segments for output. photoshopResources walks a block into spans that
 * point into the caller's bytes. carriedPhotoshopResources, carriedPhotoshopBlock,
 * withoutPhotoshopThumbnails and photoshopSegments all build on that walk. The block must outlive
 * the spans that carriedPhotoshopResources returns.
 */
#include "engine/jpeg/Segments.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace orvane::jpeg {

namespace {

// More header than any camera or editor writes; a file claiming more is not carried.
constexpr std::size_t maxHeaderBytes = std::size_t{16} << 20;
// A segment's two-byte length counts its own two bytes, so 65535 - 2 bytes of payload is the most
// one segment can hold.
constexpr std::size_t maxPayload = 65533;

bool isFrameOrScan(std::uint8_t marker) {
    // SOFn (but not DHT, JPG, DAC), DQT, DHT, DRI and SOS end the part metadata lives in.
    return (marker >= 0xc0 && marker <= 0xcf) || marker == 0xdb || marker == 0xdd || marker == 0xda;
}

// Reads `bytes` bytes most significant first; up to four fit the result, e.g. {0x01, 0x02} gives
// 258.
std::uint32_t bigEndian(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        v = (v << 8) | p[i];
    }
    return v;
}

// IPTC datasets without those whose data `holdsPicture` (an object preview), and without the
// preview's format and version once it is gone. Nothing when the datasets cannot be walked.
std::optional<std::vector<std::uint8_t>> iptcWithoutPictures(std::span<const std::uint8_t> iptc,
                                                             const PictureTest& holdsPicture) {
    // Where each dataset starts (at its tag byte) and ends, so that kept ones are copied byte for
    // byte, header included.
    struct Dataset {
        std::size_t at, end;
        std::uint8_t record, number;
        bool picture;
    };
    // Two passes: the format and version datasets can only be judged once the whole record shows
    // whether a preview was dropped, and they may come before it.
    std::vector<Dataset> datasets;
    bool dropped = false;
    for (std::size_t at = 0; at < iptc.size();) {
        // Only trailing zeros end the walk; a zero followed by anything else falls through and
        // fails the tag check below.
        if (iptc[at] == 0 && std::all_of(iptc.begin() + static_cast<std::ptrdiff_t>(at), iptc.end(),
                                         [](std::uint8_t b) { return b == 0; })) {
            break; // padding
        }
        // Each dataset opens with a tag byte, record and number bytes and a two-byte length, five
        // bytes in all.
        if (iptc.size() - at < 5 || iptc[at] != 0x1c) {
            return std::nullopt;
        }
        std::size_t length = bigEndian(&iptc[at + 3], 2);
        std::size_t dataAt = at + 5;
        if (length & 0x8000) { // the length is in the next (length & 0x7fff) bytes
            const std::size_t n = length & 0x7fff;
            // The extended length must take one to four bytes so it fits bigEndian's result; e.g.
            // 0x8002 means the next two bytes give the length.
            if (n == 0 || n > 4 || iptc.size() - dataAt < n) {
                return std::nullopt;
            }
            length = bigEndian(&iptc[dataAt], static_cast<int>(n));
            dataAt += n;
        }
        // Compared by subtraction, since dataAt is already known to lie within the record, so a
        // huge length cannot wrap the sum.
        if (length > iptc.size() - dataAt) {
            return std::nullopt;
        }
        const bool picture = holdsPicture(iptc.subspan(dataAt, length));
        dropped = dropped || picture;
        datasets.push_back({at, dataAt + length, iptc[at + 1], iptc[at + 2], picture});
        at = dataAt + length;
    }
    std::vector<std::uint8_t> kept;
    for (const Dataset& d : datasets) {
        const bool aboutPreview = d.record == 2 && (d.number == 200 || d.number == 201);
        // A dataset goes if it holds a picture, or if it gives the preview's format or version and
        // some preview was dropped; when no preview went, those two are kept.
        if (!d.picture && !(dropped && aboutPreview)) {
            kept.insert(kept.end(), iptc.begin() + static_cast<std::ptrdiff_t>(d.at),
                        iptc.begin() + static_cast<std::ptrdiff_t>(d.end));
        }
    }
    return kept;
}

// Every resource of a block, in order; nothing when it cannot be walked.
std::optional<std::vector<PhotoshopResource>>
photoshopResources(std::span<const std::uint8_t> block) {
    std::vector<PhotoshopResource> resources;
    const std::uint8_t* p = block.data();
    std::size_t at = 0;
    while (at < block.size()) {
        // Twelve bytes is the smallest resource: signature, id, a two-byte empty name and the
        // four-byte size.
        if (block.size() - at < 12 || std::memcmp(&p[at], "8BIM", 4) != 0) {
            return std::nullopt;
        }
        const auto id = static_cast<std::uint16_t>(bigEndian(&p[at + 4], 2));
        // The name is a length byte and its characters, padded to even: a length of 0 takes 2
        // bytes, a length of 3 takes 4.
        std::size_t name = 1 + std::size_t{p[at + 6]};
        name += name % 2;
        const std::size_t sizeAt = at + 6 + name;
        if (sizeAt + 4 > block.size()) {
            return std::nullopt;
        }
        const std::size_t size = bigEndian(&p[sizeAt], 4);
        const std::size_t end = sizeAt + 4 + size + size % 2;
        // Fails only when the data itself runs past the block; a last resource that lacks just its
        // padding byte passes, and stop cuts its `whole` at the block's end.
        if (end > block.size() + size % 2) {
            return std::nullopt;
        }
        const std::size_t stop = std::min(end, block.size());
        resources.push_back({id,
                             block.subspan(sizeAt + 4, std::min(size, block.size() - sizeAt - 4)),
                             block.subspan(at, stop - at)});
        at = stop;
    }
    return resources;
}

} // namespace

bool Segment::startsWith(std::string_view signature) const {
    return payload.size() >= signature.size() &&
           std::memcmp(payload.data(), signature.data(), signature.size()) == 0;
}

std::optional<std::vector<Segment>> readHeaderSegments(std::span<const std::uint8_t> file) {
    // Reads from the bytes as a stream would, failing where they end.
    std::size_t at = 0;
    // Checks the bytes left by subtraction, so a large count cannot wrap past the end.
    const auto read = [&](std::uint8_t* into, std::size_t count) {
        if (file.size() - at < count) {
            return false;
        }
        std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(at), count, into);
        at += count;
        return true;
    };
    std::uint8_t start[2];
    // The file must open with the start-of-image marker, FF D8.
    if (!read(start, 2) || start[0] != 0xff || start[1] != 0xd8) {
        return std::nullopt;
    }
    std::vector<Segment> segments;
    std::size_t total = 0;
    for (;;) {
        std::uint8_t marker[2];
        if (!read(marker, 2) || marker[0] != 0xff) {
            return std::nullopt;
        }
        while (marker[1] == 0xff) { // fill bytes
            if (!read(&marker[1], 1)) {
                return std::nullopt;
            }
        }
        // Stops before the frame's or scan's own length, so the result holds only what precedes
        // it; a file that ends before any such marker is rejected instead.
        if (isFrameOrScan(marker[1])) {
            return segments;
        }
        if (marker[1] == 0x01 || (marker[1] >= 0xd0 && marker[1] <= 0xd9)) {
            return std::nullopt; // markers without a length have no place in a header
        }
        std::uint8_t length[2];
        if (!read(length, 2)) {
            return std::nullopt;
        }
        const std::size_t size = bigEndian(length, 2);
        // The running total of declared lengths caps the header before any payload is copied; a
        // length under 2 cannot even cover its own bytes.
        total += size;
        if (size < 2 || total > maxHeaderBytes) {
            return std::nullopt;
        }
        if (file.size() - at < size - 2) {
            return std::nullopt;
        }
        const auto payload = file.subspan(at, size - 2);
        at += size - 2;
        // The payload is copied, so the segments stay valid after `file` is gone.
        Segment segment{marker[1], {payload.begin(), payload.end()}};
        segments.push_back(std::move(segment));
    }
}

void append(std::vector<std::uint8_t>& out, const Segment& segment) {
    // The length counts its own two bytes and is written high byte first: a 100-byte payload gives
    // 102, written as 00 66.
    const std::size_t length = segment.payload.size() + 2;
    out.insert(out.end(), {0xff, segment.marker, static_cast<std::uint8_t>(length >> 8),
                           static_cast<std::uint8_t>(length & 0xff)});
    out.insert(out.end(), segment.payload.begin(), segment.payload.end());
}

std::vector<Segment> iccSegments(const std::string& icc) {
    static constexpr char signature[] = "ICC_PROFILE"; // with its terminating zero
    // Each chunk gives twelve bytes to the signature and two to its number and the count, leaving
    // 65519; a 140000-byte profile thus takes three segments.
    constexpr std::size_t chunk = maxPayload - sizeof(signature) - 2;
    const std::size_t count = (icc.size() + chunk - 1) / chunk;
    std::vector<Segment> segments;
    // Chunk numbers are single bytes, so a profile that needs more than 255 chunks gets no
    // segments, just as an empty one does.
    if (icc.empty() || count > 255) {
        return segments;
    }
    for (std::size_t i = 0; i < count; ++i) {
        Segment s{0xe2, {}};
        s.payload.assign(signature, signature + sizeof(signature));
        // Numbered from 1, each segment also carries the total, so readers can put the chunks back
        // in order.
        s.payload.push_back(static_cast<std::uint8_t>(i + 1));
        s.payload.push_back(static_cast<std::uint8_t>(count));
        const std::size_t from = i * chunk;
        const std::size_t to = std::min(icc.size(), from + chunk);
        s.payload.insert(s.payload.end(), icc.begin() + static_cast<std::ptrdiff_t>(from),
                         icc.begin() + static_cast<std::ptrdiff_t>(to));
        segments.push_back(std::move(s));
    }
    return segments;
}

std::optional<std::vector<PhotoshopResource>>
carriedPhotoshopResources(std::span<const std::uint8_t> block, const PictureTest& holdsPicture) {
    auto resources = photoshopResources(block);
    if (resources) {
        // 0x0409 and 0x040C hold thumbnails of the unmarked photo; other resources may too.
        std::erase_if(*resources, [&holdsPicture](const PhotoshopResource& r) {
            // An empty holdsPicture is never called, so then only the two thumbnail ids go;
            // erase_if keeps the rest in their order.
            return r.id == 0x0409 || r.id == 0x040c || (holdsPicture && holdsPicture(r.data));
        });
    }
    return resources;
}

std::optional<std::vector<std::uint8_t>> carriedPhotoshopBlock(std::span<const std::uint8_t> block,
                                                               const PictureTest& holdsPicture) {
    const auto resources = photoshopResources(block);
    if (!resources) {
        return std::nullopt;
    }
    constexpr std::uint16_t iptcId = 0x0404;
    constexpr std::uint16_t iptcDigestId = 0x0425;
    std::vector<std::uint8_t> kept;
    const auto keep = [&kept](std::span<const std::uint8_t> bytes) {
        kept.insert(kept.end(), bytes.begin(), bytes.end());
    };
    // An edited IPTC record no longer matches the digest of it that may follow.
    bool iptcEdited = false;
    // Resources are copied from `whole`, so each keeps its own bytes, padding included.
    for (const PhotoshopResource& r : *resources) {
        // 0x0409 and 0x040C hold thumbnails of the unmarked photo; other resources may too.
        if (r.id == 0x0409 || r.id == 0x040c || (r.id == iptcDigestId && iptcEdited)) {
            continue;
        }
        // A resource holding a picture is dropped, unless it is the IPTC record, which is rebuilt
        // below.
        if (!holdsPicture || !holdsPicture(r.data)) {
            keep(r.whole);
        } else if (r.id == iptcId) {
            // The IPTC record keeps the photographer's credit; only its preview goes.
            if (const auto iptc = iptcWithoutPictures(r.data, holdsPicture)) {
                // The bytes before the size field: the data's offset less four. With an empty name
                // that is 4 + 2 + 2 = 8 of the 12.
                const auto header = static_cast<std::size_t>(r.data.data() - r.whole.data()) - 4;
                keep(r.whole.first(header));
                // A new big-endian size for the trimmed datasets, and a zero pad when it is odd,
                // keep the resource's layout intact.
                const auto n = static_cast<std::uint32_t>(iptc->size());
                keep(std::array<std::uint8_t, 4>{std::uint8_t(n >> 24), std::uint8_t(n >> 16),
                                                 std::uint8_t(n >> 8), std::uint8_t(n)});
                keep(*iptc);
                if (n % 2) {
                    kept.push_back(0);
                }
                // Only a digest met after this point is skipped. An IPTC record whose datasets
                // cannot be walked is dropped whole, since neither branch keeps it.
                iptcEdited = true;
            }
        }
    }
    return kept;
}

std::optional<Segment> withoutPhotoshopThumbnails(const Segment& segment,
                                                  const PictureTest& holdsPicture) {
    // A segment that does not open with the Photoshop signature gives nothing, not itself.
    if (!segment.startsWith(photoshopSignature)) {
        return std::nullopt;
    }
    const auto kept = carriedPhotoshopBlock(
        std::span(segment.payload).subspan(photoshopSignature.size()), holdsPicture);
    if (!kept) {
        return std::nullopt;
    }
    // The rebuilt segment keeps the marker and signature; only the resources after them change.
    Segment s{segment.marker, {photoshopSignature.begin(), photoshopSignature.end()}};
    s.payload.insert(s.payload.end(), kept->begin(), kept->end());
    return s;
}

std::vector<Segment> photoshopSegments(std::span<const std::uint8_t> block) {
    const auto resources = photoshopResources(block);
    if (!resources) {
        return {};
    }
    // Where each resource starts; the smallest takes 12 bytes.
    std::vector<std::size_t> starts;
    for (const PhotoshopResource& r : *resources) {
        // The offsets come out ascending because the walk runs in order, which binary_search
        // needs.
        starts.push_back(static_cast<std::size_t>(r.whole.data() - block.data()));
    }
    constexpr std::size_t room = maxPayload - photoshopSignature.size();
    std::vector<Segment> segments;
    // An empty block yields no segments; one that fits in a single segment yields one.
    for (std::size_t at = 0; at < block.size();) {
        std::size_t size = std::min(room, block.size() - at);
        // A cut exactly at a resource's start, other than the block's end, moves back eight bytes
        // into the resource before. That resource is at least twelve bytes long, so the new cut is
        // still past its start.
        if (at + size < block.size() &&
            std::binary_search(starts.begin(), starts.end(), at + size)) {
            size -= 8; // inside the resource before
        }
        Segment s{0xed, {photoshopSignature.begin(), photoshopSignature.end()}};
        s.payload.insert(s.payload.end(), block.begin() + static_cast<std::ptrdiff_t>(at),
                         block.begin() + static_cast<std::ptrdiff_t>(at + size));
        segments.push_back(std::move(s));
        at += size;
    }
    return segments;
}

std::optional<std::size_t> firstFrameSegment(std::span<const std::uint8_t> jpeg,
                                             std::size_t restAt) {
    // Skips the two-byte start marker, then each APPn or comment segment by its length; the first
    // other marker is the answer.
    std::size_t at = 2;
    // Reads only below restAt, which must lie within `jpeg`; a byte other than FF where a marker
    // should be gives nothing.
    while (at + 4 <= restAt && jpeg[at] == 0xff) {
        const std::uint8_t marker = jpeg[at + 1];
        if (!(marker >= 0xe0 && marker <= 0xef) && marker != 0xfe) {
            return at;
        }
        at += 2 + ((std::size_t{jpeg[at + 2]} << 8) | jpeg[at + 3]);
    }
    return std::nullopt;
}

} // namespace orvane::jpeg
