#pragma once

#include "engine/jpeg/Segments.h"

#include <exiv2/exiv2.hpp>
#include <string>
#include <vector>

// XMP in a JPEG, whose segments hold about 64 KB each. Engine-internal.
namespace orvane::xmp {

// The XMP of a JPEG as its APP1 segments. A `packet` that fits one segment is written whole.
// A larger one takes the extended form, split from `properties`: the main packet keeps what
// fits and names the rest by the MD5 digest of its serialisation, which follows in numbered
// extension segments. Empty when the packet does not fit and `properties` cannot be split.
std::vector<jpeg::Segment> jpegSegments(const std::string& packet,
                                        const Exiv2::XmpData& properties);

// Whether the segment carries part of an extended XMP packet.
bool isExtension(const jpeg::Segment& segment);

} // namespace orvane::xmp
