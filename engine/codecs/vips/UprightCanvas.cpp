#include "engine/codecs/vips/UprightCanvas.h"

#include <vector>

namespace orvane::codecs {

using vips::VImage;

namespace {

constexpr const char* iccField = "icc-profile-data";

bool isRgb(VipsInterpretation interpretation) {
    return interpretation == VIPS_INTERPRETATION_sRGB ||
           interpretation == VIPS_INTERPRETATION_RGB || interpretation == VIPS_INTERPRETATION_RGB16;
}

bool isGrey(VipsInterpretation interpretation) {
    return interpretation == VIPS_INTERPRETATION_B_W ||
           interpretation == VIPS_INTERPRETATION_GREY16;
}

bool isSixteenBit(const VImage& image) {
    return image.format() == VIPS_FORMAT_USHORT || image.format() == VIPS_FORMAT_SHORT;
}

// Transparent areas over white, white being the largest value of the image's own depth.
VImage onWhite(const VImage& image) {
    if (!image.has_alpha()) {
        return image;
    }
    const double white = isSixteenBit(image) ? 65535 : 255;
    const int colourBands = image.bands() - 1;
    return image.flatten(VImage::option()
                             ->set("background", std::vector<double>(colourBands, white))
                             ->set("max_alpha", white));
}

// To sRGB through the embedded profile (or the standard one for the image's space). The
// default intent first; some profiles only carry the perceptual one.
VImage throughProfileToSrgb(const VImage& image) {
    try {
        return image.icc_transform("srgb", VImage::option()
                                               ->set("embedded", true)
                                               ->set("intent", VIPS_INTENT_RELATIVE)
                                               ->set("depth", 8));
    } catch (const vips::VError&) {
        return image.icc_transform("srgb", VImage::option()
                                               ->set("embedded", true)
                                               ->set("intent", VIPS_INTENT_PERCEPTUAL)
                                               ->set("depth", 8));
    }
}

std::string iccOf(const VImage& image) {
    if (image.get_typeof(iccField) == 0) {
        return {};
    }
    size_t length = 0;
    const void* data = image.get_blob(iccField, &length);
    return std::string(static_cast<const char*>(data), length);
}

// Only the first three bands, as unsigned 8-bit.
VImage rgb8(VImage image) {
    if (image.format() != VIPS_FORMAT_UCHAR) {
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
        if (image.format() != VIPS_FORMAT_UCHAR) {
            image = image.cast(VIPS_FORMAT_UCHAR);
        }
    }
    if (image.bands() == 1) {
        image = VImage::bandjoin({image, image, image});
    } else if (image.bands() > 3) {
        image = image.extract_band(0, VImage::option()->set("n", 3));
    }
    return image;
}

} // namespace

DecodedPhoto decodePhoto(const PhotoBytes& source, photo::Decoder decoder) {
    VImage image = open(source, decoder, VIPS_ACCESS_RANDOM);
    if (!photo::withinLimits(image.width(), image.height())) {
        throw vips::VError("the photo is too large");
    }
    image = inDeclaredColour(image, source, decoder);
    int orientation = 1;
    if (decoder != photo::Decoder::heif && image.get_typeof(VIPS_META_ORIENTATION) != 0) {
        orientation = image.get_int(VIPS_META_ORIENTATION);
    }
    const bool turned = orientation >= 2 && orientation <= 8;
    if (decoder == photo::Decoder::tiff) {
        // libtiff reads the strips that are asked for: in order when nothing is turned, and
        // over and over for a turn unless the photo is in memory.
        if (!turned) {
            return {image, orientation, true};
        }
        image = image.copy_memory();
    } else {
        // Other random-access loaders decode the whole image on the first pixel asked for.
        image.getpoint(0, 0);
    }
    return {image, orientation, false};
}

UprightCanvas uprightCanvas(const DecodedPhoto& photo) {
    VImage image = photo.image;
    const VipsInterpretation interpretation = image.interpretation();
    const bool hasProfile = image.get_typeof(iccField) != 0;

    std::string icc;
    const bool rgb = isRgb(interpretation) && image.bands() >= 3;
    if (rgb) {
        image = onWhite(image);
        icc = iccOf(image);
        if (isSixteenBit(image)) {
            image = image.colourspace(VIPS_INTERPRETATION_sRGB);
        }
    } else if (isGrey(interpretation) && image.bands() <= 2) {
        image = onWhite(image);
        image =
            hasProfile ? throughProfileToSrgb(image) : image.colourspace(VIPS_INTERPRETATION_sRGB);
        icc = hasProfile ? iccOf(image) : std::string();
    } else if (interpretation == VIPS_INTERPRETATION_CMYK) {
        image = throughProfileToSrgb(image);
        image = onWhite(image);
        icc = iccOf(image);
    } else {
        image =
            hasProfile ? throughProfileToSrgb(image) : image.colourspace(VIPS_INTERPRETATION_sRGB);
        image = onWhite(image);
        icc = hasProfile ? iccOf(image) : std::string();
    }
    image = rgb8(image);

    if (photo.orientation >= 2 && photo.orientation <= 8) {
        image = image.copy(); // a private header to tag; the decoded photo stays as it is
        image.set(VIPS_META_ORIENTATION, photo.orientation);
        image = image.autorot();
    }
    return {image, std::move(icc), rgb};
}

} // namespace orvane::codecs
