#include "engine/codecs/vips/Module.h"

namespace orvane::codecs {

namespace fs = std::filesystem;
using photo::Decoder;
using vips::VImage;

int orientationOf(const VImage& image, Decoder decoder) {
    // libheif turns HEIF pixels upright itself (its rotation and mirror boxes); an EXIF
    // orientation in such a file is informative only and must not turn them again.
    if (decoder == Decoder::heif || image.get_typeof(VIPS_META_ORIENTATION) != G_TYPE_INT) {
        return 1;
    }
    const int orientation = image.get_int(VIPS_META_ORIENTATION);
    return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

VImage open(const fs::path& file, Decoder decoder, VipsAccess access, int jpegShrink) {
    if (decoder == Decoder::heif) {
        startHeifDecoder();
    } else {
        startVips();
    }
    const auto options = [access] {
        return VImage::option()->set("fail_on", VIPS_FAIL_ON_ERROR)->set("access", access);
    };
    switch (decoder) {
    case Decoder::jpeg:
        return VImage::jpegload(file.c_str(), options()->set("shrink", jpegShrink));
    case Decoder::png:
        return VImage::pngload(file.c_str(), options());
    case Decoder::tiff:
        return VImage::tiffload(file.c_str(), options());
    case Decoder::heif:
        break;
    }
    return VImage::heifload(file.c_str(), options());
}

} // namespace orvane::codecs
