#include "engine/metadata/XmpExtended.h"

#include <algorithm>
#include <cctype>
#include <glib.h>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

namespace orvane::xmp {

namespace {

constexpr std::string_view mainSignature{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view extensionSignature{"http://ns.adobe.com/xmp/extension/\0", 35};
constexpr std::size_t maxPayload = 65533;
constexpr std::size_t maxMainPacket = maxPayload - mainSignature.size();
constexpr std::size_t guidLength = 32;
// Signature, digest, the whole extension's length and this chunk's offset.
constexpr std::size_t maxChunk = maxPayload - extensionSignature.size() - guidLength - 8;
constexpr const char* guidKey = "Xmp.xmpNote.HasExtendedXMP";

jpeg::Segment segment(std::string_view signature, std::string_view body) {
    jpeg::Segment s{0xe1, {signature.begin(), signature.end()}};
    s.payload.insert(s.payload.end(), body.begin(), body.end());
    return s;
}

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

std::optional<std::string> encoded(const Exiv2::XmpData& data, std::uint16_t flags) {
    std::string packet;
    if (Exiv2::XmpParser::encode(packet, data, flags) != 0) {
        return std::nullopt;
    }
    return packet;
}

std::string md5Hex(const std::string& text) {
    const std::unique_ptr<gchar, decltype(&g_free)> digest(
        g_compute_checksum_for_data(G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(text.data()),
                                    text.size()),
        &g_free);
    std::string hex(digest.get());
    std::transform(hex.begin(), hex.end(), hex.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    return hex;
}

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
        const std::size_t size = alone->size() - std::min(alone->size(), empty->size());
        bySize.emplace_back(size, name);
        whole += size;
    }
    std::sort(bySize.begin(), bySize.end(), std::greater<>());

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
    const std::string placeholder(guidLength, '0');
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
    if (!main || main->size() > maxMainPacket) {
        return {};
    }

    Exiv2::XmpData rest;
    for (const std::string& name : moved) {
        for (const Exiv2::Xmpdatum& datum : groups[name]) {
            rest.add(datum);
        }
    }
    const auto extension =
        encoded(rest, Exiv2::XmpParser::useCompactFormat | Exiv2::XmpParser::omitPacketWrapper);
    if (!extension || extension->size() > 0xffffffffu) {
        return {};
    }
    const std::string guid = md5Hex(*extension);
    main = mainWith(moved, guid);
    if (!main || main->size() > maxMainPacket) {
        return {};
    }

    std::vector<jpeg::Segment> segments{segment(mainSignature, *main)};
    for (std::size_t offset = 0; offset < extension->size(); offset += maxChunk) {
        jpeg::Segment chunk = segment(extensionSignature, guid);
        appendBigEndian(chunk.payload, static_cast<std::uint32_t>(extension->size()));
        appendBigEndian(chunk.payload, static_cast<std::uint32_t>(offset));
        const std::string_view part = std::string_view(*extension).substr(offset, maxChunk);
        chunk.payload.insert(chunk.payload.end(), part.begin(), part.end());
        segments.push_back(std::move(chunk));
    }
    return segments;
}

} // namespace

std::vector<jpeg::Segment> jpegSegments(const std::string& packet,
                                        const Exiv2::XmpData& properties) {
    if (packet.empty()) {
        return {};
    }
    if (packet.size() <= maxMainPacket) {
        return {segment(mainSignature, packet)};
    }
    try {
        return extendedSegments(properties);
    } catch (const std::exception&) {
        return {}; // exiv2 could not serialise a part: the copy goes without its XMP
    }
}

bool isExtension(const jpeg::Segment& segment) {
    return segment.isApp(1) && segment.startsWith(extensionSignature);
}

} // namespace orvane::xmp
