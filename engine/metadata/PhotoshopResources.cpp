/*
 * Builds the Photoshop resource block that a copy carries. The source's resources are walked by
 * jpeg::carriedPhotoshopResources, with pictures::holdsPicture as the test for data holding a
 * picture. Resources the copy keeps in its own segments are dropped. The IPTC, encoded afresh by
 * exiv2, takes the place of the first IPTC resource or goes last. The IPTC digest is recomputed
 * with GLib's MD5 when it matched the source's IPTC. Each resource is either framed by
 * appendResource or copied whole, and the block is padded to even length after each one.
 */
#include "engine/metadata/PhotoshopResources.h"

#include "engine/jpeg/Segments.h"
#include "engine/metadata/Pictures.h"

#include <algorithm>
#include <array>
#include <glib.h>
#include <memory>
#include <optional>

namespace orvane::photoshop {

namespace {

constexpr std::uint16_t iptcId = 0x0404;
constexpr std::uint16_t digestId = 0x0425;
// Resources the copy holds in segments of its own, as they are for the copy.
constexpr std::array<std::uint16_t, 4> heldElsewhere{
    0x040f, // ICC profile
    0x0422, // EXIF
    0x0423, // EXIF
    0x0424, // XMP
};
// 4 << 20 is 4194304 bytes. A larger source is not walked, so the block then holds at most the
// fresh IPTC.
constexpr std::size_t maxSource = std::size_t{4} << 20;

using Digest = std::array<std::uint8_t, 16>;

// Returns the 16-byte MD5 of the bytes through GLib. The unique_ptr frees the checksum on return.
// The size variable starts at 16 because g_checksum_get_digest is given the buffer's length.
Digest md5(std::span<const std::uint8_t> bytes) {
    const std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(
        g_checksum_new(G_CHECKSUM_MD5), &g_checksum_free);
    g_checksum_update(checksum.get(), bytes.data(), static_cast<gssize>(bytes.size()));
    Digest digest{};
    gsize size = digest.size();
    g_checksum_get_digest(checksum.get(), digest.data(), &size);
    return digest;
}

// "8BIM", the id, an empty name, the size and the data padded to even length.
void appendResource(std::vector<std::uint8_t>& out, std::uint16_t id,
                    std::span<const std::uint8_t> data) {
    const auto size = static_cast<std::uint32_t>(data.size());
    // The header is 12 bytes: the signature, the big-endian id, a zero-length name padded to two
    // bytes, and the 32-bit big-endian size. For example, id 0x0404 with 5 bytes of data gives 04
    // 04 00 00 00 00 00 05 after the signature, then one pad byte after the data.
    out.insert(out.end(),
               {'8', 'B', 'I', 'M', static_cast<std::uint8_t>(id >> 8),
                static_cast<std::uint8_t>(id), 0, 0, static_cast<std::uint8_t>(size >> 24),
                static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 8),
                static_cast<std::uint8_t>(size)});
    out.insert(out.end(), data.begin(), data.end());
    if (size % 2 != 0) {
        out.push_back(0);
    }
}

// The IPTC block as a TIFF tag holds it may be padded to whole words.
bool names(std::span<const std::uint8_t> digest, std::span<const std::uint8_t> iptc) {
    // A digest that is not 16 bytes cannot be an MD5, and an empty IPTC names nothing, so both
    // count as no match.
    if (digest.size() != 16 || iptc.empty()) {
        return false;
    }
    const auto matches = [digest](std::span<const std::uint8_t> bytes) {
        const Digest d = md5(bytes);
        return std::equal(d.begin(), d.end(), digest.begin());
    };
    std::size_t end = iptc.size();
    while (end > 0 && iptc[end - 1] == 0) {
        --end;
    }
    // The trimmed form is tried only when trailing zeros were removed. A 10-byte block ending in
    // two zeros is hashed whole, then as its first 8 bytes.
    return matches(iptc) || (end < iptc.size() && matches(iptc.first(end)));
}

} // namespace

std::vector<std::uint8_t> copyBlock(std::span<const std::uint8_t> source,
                                    std::span<const std::uint8_t> sourceIptc,
                                    const Exiv2::IptcData& iptc) {
    // The max turns a negative size_ into an empty span, so a failed encoding counts as no IPTC.
    const Exiv2::DataBuf encoded = Exiv2::IptcParser::encode(iptc);
    const std::span<const std::uint8_t> fresh(
        encoded.pData_, static_cast<std::size_t>(std::max(0L, encoded.size_)));
    std::optional<std::vector<jpeg::PhotoshopResource>> resources;
    if (source.size() <= maxSource) {
        resources = jpeg::carriedPhotoshopResources(source, [](std::span<const std::uint8_t> data) {
            return pictures::holdsPicture(data);
        });
    }
    // When the source is too large, or cannot be walked, an empty list stands in. All of its
    // resources are then left out, and only the fresh IPTC can remain.
    if (!resources) {
        resources.emplace();
    }
    const auto sourceResource = [&resources](std::uint16_t id) {
        const auto it = std::find_if(resources->begin(), resources->end(),
                                     [id](const jpeg::PhotoshopResource& r) { return r.id == id; });
        return it == resources->end() ? std::span<const std::uint8_t>() : it->data;
    };
    // The data of the source's first IPTC resource, or empty when there is none. A digest that
    // names it is treated as current.
    const std::span<const std::uint8_t> beside = sourceResource(iptcId);

    std::vector<std::uint8_t> block;
    bool iptcWritten = false;
    for (const jpeg::PhotoshopResource& r : *resources) {
        // Only the first IPTC resource is replaced; any later ones are dropped, so the copy holds
        // a single IPTC.
        if (std::find(heldElsewhere.begin(), heldElsewhere.end(), r.id) != heldElsewhere.end() ||
            (r.id == iptcId && iptcWritten)) {
            continue;
        }
        if (r.id == iptcId) {
            if (!fresh.empty()) {
                appendResource(block, iptcId, fresh); // in the source's IPTC's place
            }
            iptcWritten = true;
        } else if (r.id == digestId) {
            if (fresh.empty()) {
                continue; // a digest of nothing
            }
            // A digest that matched either form of the source's IPTC is recomputed over the fresh
            // encoding. One that already disagreed with the source is carried unchanged.
            if (names(r.data, beside) || names(r.data, sourceIptc)) {
                appendResource(block, digestId, md5(fresh));
            } else {
                block.insert(block.end(), r.whole.begin(), r.whole.end());
            }
        } else {
            block.insert(block.end(), r.whole.begin(), r.whole.end());
        }
        if (block.size() % 2 != 0) { // a last resource without its padding
            block.push_back(0);
        }
    }
    // A source without an IPTC resource gets the fresh one appended at the end.
    if (!iptcWritten && !fresh.empty()) {
        appendResource(block, iptcId, fresh);
    }
    return block;
}

} // namespace orvane::photoshop
