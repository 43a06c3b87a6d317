#pragma once

#include <string>

namespace orvane::xmp {

// The packet with every Orientation property set to 1, whatever its prefix (tiff:, exif:...)
// and whether it is written as an attribute or as an element, by editing the text alone. For
// packets that cannot be parsed, which are carried as they stand: a copy is upright, and a
// reader that trusts the packet must not turn it again. Anything else is left byte for byte.
std::string withUprightOrientation(std::string packet);

} // namespace orvane::xmp
