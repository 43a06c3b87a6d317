#pragma once

#include "engine/codecs/vips/Module.h"

#include <string>
#include <vips/vips8>

namespace orvane::codecs {

// A source photo decoded for stamping. Inside the photo codecs module; throws vips::VError.
struct DecodedPhoto {
    vips::VImage image;  // as stored
    int orientation = 1; // as tagged; 1 for HEIF, whose decoder already turns the pixels
    // True when the pixels are read as the copy is encoded, so read errors surface then.
    bool readWhileEncoded = false;
};

// The first image of `source` as decoded by `decoder`, in memory at once so that every read
// error surfaces here; random access, as turning a photo upright reads it out of order. A TIFF
// that needs no turn is the exception: it is read strip by strip while its copy is encoded,
// never held whole. A photo beyond the size limits is refused before it is decoded. The image
// reads `source` where it is, so it must outlive every image made from it.
DecodedPhoto decodePhoto(const PhotoBytes& source, photo::Decoder decoder);

// What a copy is composed on: upright, 8-bit RGB, no alpha.
struct UprightCanvas {
    vips::VImage image;
    std::string icc; // profile of `image`; empty means sRGB without an embedded profile
    // True when the pixels are still in the source's own colour encoding (an RGB source), so
    // what the source says of its encoding holds for them too.
    bool sourceEncoding = false;
};

// The colour rule: RGB sources keep their own colour space and profile; grey, CMYK and other
// sources become sRGB through their embedded profile (or the standard one for their space). A
// PNG that declares its colours by gamma and primaries alone was made sRGB as it was decoded
// (see inDeclaredColour), so its copy needs no profile to look right in any viewer.
// 16-bit becomes 8-bit; transparent areas become white. Then turned upright.
UprightCanvas uprightCanvas(const DecodedPhoto& photo);

} // namespace orvane::codecs
