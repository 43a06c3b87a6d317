#pragma once

#include "engine/Bitmap.h"
#include "engine/PhotoBytes.h"
#include "engine/PhotoLimits.h"

#include <optional>
#include <vector>
#include <vips/vips8>

// Inside the photo codecs module only (see PhotoCodecs.h): what its parts give each other.
// Everything here may throw vips::VError.
namespace orvane::codecs {

// Starts libvips once per process; safe from any thread, cheap after the first call.
void startVips();

// Makes the HEIF decoder available, which starts libvips first. libheif and the HEVC and AV1
// decoders it links are loaded by the first HEIF photo only.
void startHeifDecoder();

// Opens the first image lazily with `decoder`: the header is read now and pixels only when
// asked. Decoding stops with an error at damaged or missing data instead of filling in grey.
// `access` is how the pixels will be asked for; `jpegShrink` reduces a JPEG while decoding.
// The image reads the bytes where they are, so they must outlive it.
vips::VImage open(const PhotoBytes& file, photo::Decoder decoder, VipsAccess access,
                  int jpegShrink = 1);

// The pixels of a PNG that declares its colours by gamma and primaries (without a profile or an
// sRGB chunk), converted to sRGB as it asks, in its own depth and with its alpha; any other image
// as it is. Copies and previews alike take their pixels through this, since libpng leaves the
// declaration unapplied and a viewer shown the copy's pixels assumes sRGB.
vips::VImage inDeclaredColour(const vips::VImage& image, const PhotoBytes& file,
                              photo::Decoder decoder);

// The orientation the decoder read from the image's metadata: 1..8, always 1 for HEIF, whose
// decoder turns the pixels itself.
int orientationOf(const vips::VImage& image, photo::Decoder decoder);

// The previewing pipeline, on a photo opened by `open`.
Bitmap preview(const PhotoBytes& photo, photo::Decoder decoder, int orientation, int maxPixels);

} // namespace orvane::codecs
