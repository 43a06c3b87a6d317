#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// XMP packets edited in their text, so that whatever a copy does not change stays byte for byte:
// properties a serialiser would drop or rewrite (empty values, unknown namespaces, rdf:about,
// comments, layout) survive. Each packet is walked once by a small tokenizer of its own, in time
// linear in its size, whatever it holds. Engine-internal.
namespace orvane::xmp {

// What a copy changes in its packet besides setting every Orientation to 1.
struct CopyChanges {
    std::string width, height;   // the copy's pixel size, for the properties that state one
    bool addOrientation = false; // tiff:Orientation 1 added when the packet has none
};

struct EditedPacket {
    std::string packet;
    bool changed = false;
    std::size_t propertiesLeft = 0; // top-level properties still in it
};

// The packet as a copy carries it: every top-level Orientation property 1, its pixel size the
// copy's, and what shows the photo without the mark gone: xmp:Thumbnails, every property whose
// value is a picture in base64, and a container directory that lists images the copy does not
// carry. Growth is taken from the packet's trailing padding where it has some. Nothing when the
// packet is not well-formed XML.
std::optional<EditedPacket> forCopy(std::string_view packet, const CopyChanges& changes);

// The packet with every Orientation property set to 1, whatever its prefix (tiff:, exif:...)
// and whether it is written as an attribute or as an element, leniently: for packets that cannot
// be parsed, which are carried as they stand. A copy is upright, and a reader that trusts the
// packet must not turn it again. Anything else is left byte for byte.
std::string withUprightOrientation(std::string packet);

// The text of top-level property `name` in namespace `uri`, when it has a simple value.
std::optional<std::string> property(std::string_view packet, std::string_view uri,
                                    std::string_view name);

// The packet with the value of that property set to `value`, or the property removed when there
// is no value. Nothing when the packet is not well-formed XML.
std::optional<std::string> withProperty(std::string_view packet, std::string_view uri,
                                        std::string_view name,
                                        std::optional<std::string_view> value);

} // namespace orvane::xmp
