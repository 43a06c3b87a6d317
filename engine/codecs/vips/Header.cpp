#include "engine/codecs/vips/Module.h"

#include <memory>
#include <span>

namespace orvane::codecs {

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

VImage open(const PhotoBytes& file, Decoder decoder, VipsAccess access, int jpegShrink) {
    if (decoder == Decoder::heif) {
        startHeifDecoder();
    } else {
        startVips();
    }
    const auto options = [access] {
        return VImage::option()->set("fail_on", VIPS_FAIL_ON_ERROR)->set("access", access);
    };
    // The loader's own reference to the bytes, which it reads without copying them.
    const std::span<const std::uint8_t> bytes = file.bytes();
    const std::unique_ptr<VipsBlob, void (*)(VipsBlob*)> blob(
        vips_blob_new(nullptr, bytes.data(), bytes.size()),
        [](VipsBlob* b) { vips_area_unref(VIPS_AREA(b)); });
    switch (decoder) {
    case Decoder::jpeg:
        return VImage::jpegload_buffer(blob.get(), options()->set("shrink", jpegShrink));
    case Decoder::png:
        return VImage::pngload_buffer(blob.get(), options());
    case Decoder::tiff:
        return VImage::tiffload_buffer(blob.get(), options());
    case Decoder::heif:
        break;
    }
    return VImage::heifload_buffer(blob.get(), options());
}

} // namespace orvane::codecs
