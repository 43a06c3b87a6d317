#pragma once

#include "engine/jpeg/Segments.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// XMP in a JPEG, whose segments hold about 64 KB each. Engine-internal.
namespace orvane::xmp {

// The XMP of a JPEG as its APP1 segments. A `packet` that fits one segment is written whole,
// followed by `extension` (an extended packet, or none) in extension segments named by
// extensionGuid(extension), which the packet must name already. A packet that does not fit is
// parsed with its extension and split afresh: the main packet keeps what fits and names the rest
// by the MD5 digest of its serialisation. Empty when the packet does not fit and cannot be split.
std::vector<jpeg::Segment> jpegSegments(const std::string& packet,
                                        const std::string& extension = {});

// The name of an extended packet, which its main packet gives in xmpNote:HasExtendedXMP: the
// MD5 digest of its text, in capital hexadecimal digits.
std::string extensionGuid(std::string_view extension);

// Whether the segment carries part of an extended XMP packet: the one named `guid`, when given.
bool isExtension(const jpeg::Segment& segment, std::string_view guid = {});

// The extended packet named `guid` joined again from its segments among `segments`. Nothing when
// a part is missing, parts overlap or disagree on the whole's length, or the whole would be
// larger than any JPEG header holds.
std::optional<std::string> joinedExtension(const std::vector<jpeg::Segment>& segments,
                                           std::string_view guid);

// Where a main packet names its extended packet.
constexpr std::string_view noteNamespace = "http://ns.adobe.com/xmp/note/";
constexpr std::string_view extensionProperty = "HasExtendedXMP";

} // namespace orvane::xmp
