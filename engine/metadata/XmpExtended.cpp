/*
 * Writes XMP into JPEG APP1 segments and reassembles extended packets read back from them. A
 * packet small enough for one segment goes out whole, and any extension given with it is cut into
 * numbered extension segments. A larger packet is decoded with exiv2 and its top-level properties
 * are ranked by serialised size. The largest are then moved into a fresh extended packet until the
 * rest fits. Extension segments name their packet by the uppercase MD5 hex digest from
 * extensionGuid, which the main packet carries under xmpNote:HasExtendedXMP. joinedExtension puts
 * a packet back together from the segments bearing that name, ordered by the offset each one
 * states.
 */
#include "engine/metadata/XmpExtended.h"

#include <algorithm>
#include <cctype>
#include <exiv2/exiv2.hpp>
#include <glib.h>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

namespace orvane::xmp {

namespace {

// Both signatures include their terminating NUL, hence the explicit lengths of 29 and 35 bytes.
constexpr std::string_view mainSignature{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view extensionSignature{"http://ns.adobe.com/xmp/extension/\0", 35};
constexpr std::size_t maxPayload = 65533;
// 65533 - 29 = 65504 bytes of packet fit in the main segment.
constexpr std::size_t maxMainPacket = maxPayload - mainSignature.size();
// The digest is written as 32 characters, so each extension segment carries at most 65533 - 35 -
// 32 - 8 = 65458 bytes of the packet.
constexpr std::size_t guidLength = 32;
// Signature, digest, the whole extension's length and this chunk's offset.
constexpr std::size_t maxChunk = maxPayload - extensionSignature.size() - guidLength - 8;
// Left out of the grouping in extendedSegments and set afresh on every main packet it builds, so
// any old name is dropped.
constexpr const char* guidKey = "Xmp.xmpNote.HasExtendedXMP";
// No JPEG header holds more (see readHeaderSegments).
constexpr std::size_t maxExtension = std::size_t{16} << 20;

// An APP1 segment (marker 0xe1) whose payload is the signature followed by body.
jpeg::Segment segment(std::string_view signature, std::string_view body) {
    jpeg::Segment s{0xe1, {signature.begin(), signature.end()}};
    s.payload.insert(s.payload.end(), body.begin(), body.end());
    return s;
}

// Four bytes, most significant first: 0x00010203 becomes 00 01 02 03.
void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// The property a datum belongs to: "Xmp.xmpMM.History[2]/stEvt:when" is part of
// "Xmp.xmpMM.History", and moves with it.
std::string topLevel(const std::string& key) {
    return key.substr(0, key.find_first_of("[/"));
}

// Nothing when exiv2 reports a nonzero result.
std::optional<std::string> encoded(const Exiv2::XmpData& data, std::uint16_t flags) {
    std::string packet;
    if (Exiv2::XmpParser::encode(packet, data, flags) != 0) {
        return std::nullopt;
    }
    return packet;
}

// Reads four bytes at p, most significant first; the caller must have checked that they exist.
std::uint32_t readBigEndian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The extended packet in numbered segments, each naming it by `guid`.
std::vector<jpeg::Segment> extensionSegments(std::string_view extension, std::string_view guid) {
    std::vector<jpeg::Segment> segments;
    // One segment per maxChunk bytes, each carrying the whole length and its own offset: a
    // 100000-byte extension gives segments at offsets 0 and 65458. An empty extension gives no
    // segments.
    for (std::size_t offset = 0; offset < extension.size(); offset += maxChunk) {
        jpeg::Segment chunk = segment(extensionSignature, guid);
        appendBigEndian(chunk.payload, static_cast<std::uint32_t>(extension.size()));
        appendBigEndian(chunk.payload, static_cast<std::uint32_t>(offset));
        const std::string_view part = extension.substr(offset, maxChunk);
        chunk.payload.insert(chunk.payload.end(), part.begin(), part.end());
        segments.push_back(std::move(chunk));
    }
    return segments;
}

// Splits properties into a main packet within maxMainPacket and an extension of whole top-level
// properties. Empty when exiv2 fails, when there are no properties to move, or when even moving
// every property leaves the main packet too large.
std::vector<jpeg::Segment> extendedSegments(const Exiv2::XmpData& properties) {
    // The properties by size, largest first: moving those leaves the most in the main packet.
    std::map<std::string, Exiv2::XmpData> groups;
    for (const Exiv2::Xmpdatum& datum : properties) {
        if (datum.key() != guidKey) {
            groups[topLevel(datum.key())].add(datum);
        }
    }
    // What each property adds to a packet, less what any packet costs (its wrapper).
    const auto empty = encoded(Exiv2::XmpData(), Exiv2::XmpParser::useCompactFormat);
    std::vector<std::pair<std::size_t, std::string>> bySize;
    std::size_t whole = 0;
    for (const auto& [name, data] : groups) {
        const auto alone = encoded(data, Exiv2::XmpParser::useCompactFormat);
        if (!alone || !empty) {
            return {};
        }
        // Clamped at zero in case a group serialises shorter than the empty packet.
        const std::size_t size = alone->size() - std::min(alone->size(), empty->size());
        bySize.emplace_back(size, name);
        whole += size;
    }
    // Descending by size, with equal sizes in descending name order.
    std::sort(bySize.begin(), bySize.end(), std::greater<>());

    // Serialises every group not in moved, plus HasExtendedXMP set to guid.
    const auto mainWith = [&](const std::vector<std::string>& moved, const std::string& guid) {
        Exiv2::XmpData main;
        for (const auto& [name, data] : groups) {
            if (std::find(moved.begin(), moved.end(), name) == moved.end()) {
                for (const Exiv2::Xmpdatum& datum : data) {
                    main.add(datum);
                }
            }
        }
        main[guidKey] = guid;
        return encoded(main, Exiv2::XmpParser::useCompactFormat);
    };
    // Largest first until the estimate fits with room to spare, then one at a time until the
    // main packet really fits; the estimate keeps a packet of many small properties from being
    // serialised once per property.
    const std::size_t target = maxMainPacket - maxMainPacket / 8;
    std::vector<std::string> moved;
    std::optional<std::string> main;
    // Same length as a real digest, so the trial packets have the size the final one will have.
    const std::string placeholder(guidLength, '0');
    // Starts from all groups plus the wrapper and loses each moved group's size in turn;
    // serialising starts only once this drops to target.
    std::size_t estimate = whole + empty->size() + 200;
    for (const auto& [size, name] : bySize) {
        moved.push_back(name);
        estimate -= std::min(estimate, size);
        if (estimate > target) {
            continue;
        }
        main = mainWith(moved, placeholder);
        if (!main) {
            return {};
        }
        if (main->size() <= maxMainPacket) {
            break;
        }
    }
    // Also fails when no trial ran, because the estimate never came down to target.
    if (!main || main->size() > maxMainPacket) {
        return {};
    }

    Exiv2::XmpData rest;
    for (const std::string& name : moved) {
        for (const Exiv2::Xmpdatum& datum : groups[name]) {
            rest.add(datum);
        }
    }
    // The extension goes without a packet wrapper, and its digest is taken over exactly this text.
    const auto extension =
        encoded(rest, Exiv2::XmpParser::useCompactFormat | Exiv2::XmpParser::omitPacketWrapper);
    // Its length must fit the 32-bit field that each segment carries.
    if (!extension || extension->size() > 0xffffffffu) {
        return {};
    }
    const std::string guid = extensionGuid(*extension);
    // Serialised again with the real digest and checked again.
    main = mainWith(moved, guid);
    if (!main || main->size() > maxMainPacket) {
        return {};
    }

    std::vector<jpeg::Segment> segments{segment(mainSignature, *main)};
    auto parts = extensionSegments(*extension, guid);
    segments.insert(segments.end(), std::make_move_iterator(parts.begin()),
                    std::make_move_iterator(parts.end()));
    return segments;
}

} // namespace

// A packet that fits is written as given and must already name its extension; only an oversized
// one is split afresh.
std::vector<jpeg::Segment> jpegSegments(const std::string& packet, const std::string& extension) {
    if (packet.empty()) {
        return {};
    }
    if (packet.size() <= maxMainPacket) {
        std::vector<jpeg::Segment> segments{segment(mainSignature, packet)};
        // With an empty extension this adds no segments.
        auto rest = extensionSegments(extension, extensionGuid(extension));
        segments.insert(segments.end(), std::make_move_iterator(rest.begin()),
                        std::make_move_iterator(rest.end()));
        return segments;
    }
    try {
        Exiv2::XmpData properties;
        Exiv2::XmpData extended;
        // The extension's properties are merged into the packet's, so the new split starts from
        // the whole set.
        if (Exiv2::XmpParser::decode(properties, packet) != 0 ||
            (!extension.empty() && Exiv2::XmpParser::decode(extended, extension) != 0)) {
            return {};
        }
        for (const Exiv2::Xmpdatum& datum : extended) {
            properties.add(datum);
        }
        return extendedSegments(properties);
    } catch (const std::exception&) {
        return {}; // exiv2 could not serialise a part: the copy goes without its XMP
    }
}

// MD5 of the bytes exactly as given, computed by GLib and uppercased; the unique_ptr releases
// GLib's string with g_free.
std::string extensionGuid(std::string_view extension) {
    const std::unique_ptr<gchar, decltype(&g_free)> digest(
        g_compute_checksum_for_data(
            G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(extension.data()), extension.size()),
        &g_free);
    std::string hex(digest.get());
    std::transform(hex.begin(), hex.end(), hex.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    return hex;
}

// The digest sits right after the signature; an empty guid accepts every extension segment.
bool isExtension(const jpeg::Segment& segment, std::string_view guid) {
    return segment.isApp(1) && segment.startsWith(extensionSignature) &&
           (guid.empty() ||
            (segment.payload.size() >= extensionSignature.size() + guidLength &&
             std::string_view(reinterpret_cast<const char*>(segment.payload.data()) +
                                  extensionSignature.size(),
                              guidLength) == guid));
}

std::optional<std::string> joinedExtension(const std::vector<jpeg::Segment>& segments,
                                           std::string_view guid) {
    constexpr std::size_t header = extensionSignature.size() + guidLength + 8;
    std::vector<std::pair<std::uint32_t, std::string_view>> parts; // by offset
    std::optional<std::uint32_t> total;
    std::size_t sum = 0;
    // A name of another length could never match a segment.
    if (guid.size() != guidLength) {
        return std::nullopt;
    }
    for (const jpeg::Segment& s : segments) {
        // Segments too short to hold the header are skipped rather than failing the join.
        if (!isExtension(s, guid) || s.payload.size() < header) {
            continue;
        }
        const std::uint8_t* at = s.payload.data() + extensionSignature.size();
        const std::uint32_t length = readBigEndian(at + guidLength);
        // Every segment must state the same whole length.
        if (total && *total != length) {
            return std::nullopt;
        }
        total = length;
        parts.emplace_back(readBigEndian(at + guidLength + 4),
                           std::string_view(reinterpret_cast<const char*>(at) + guidLength + 8,
                                            s.payload.size() - header));
        sum += parts.back().second.size();
    }
    // The parts must add up to the stated length: 100000 stated, with parts of 65458 and 34542
    // bytes, passes.
    if (!total || *total != sum || sum > maxExtension) {
        return std::nullopt;
    }
    // Stable, so parts sharing an offset keep their order; the second of such a pair then fails
    // the offset check below unless the first is empty.
    std::stable_sort(parts.begin(), parts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string joined;
    joined.reserve(sum);
    for (const auto& [offset, part] : parts) {
        if (offset != joined.size()) {
            return std::nullopt; // a gap, or parts that overlap
        }
        joined.append(part);
    }
    return joined;
}

} // namespace orvane::xmp
