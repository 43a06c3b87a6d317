#include "engine/codecs/PngChunks.h"
#include "engine/codecs/vips/Module.h"

#include <array>

namespace orvane::codecs {

using vips::VImage;

namespace {

VipsInterpretation rgbOf(bool sixteenBit) {
    return sixteenBit ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB;
}

// Linear RGB to sRGB in the given depth.
VImage encoded(const VImage& linear, bool sixteenBit) {
    return linear.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_scRGB))
        .colourspace(rgbOf(sixteenBit));
}

// Every value a sample of this depth may take, from 0 to 1, as a table to look samples up in: a
// per-pixel power over a whole photo costs several times its decoding.
VImage everyValue(bool sixteenBit) {
    return VImage::identity(VImage::option()->set("ushort", sixteenBit)).cast(VIPS_FORMAT_FLOAT) /
           (sixteenBit ? 65535.0 : 255.0);
}

// Samples from 0 to 1 to linear light.
VImage linearLight(const VImage& samples, const ToSrgb& conversion) {
    if (conversion.exponent) {
        return samples.pow(*conversion.exponent);
    }
    return (samples <= 0.04045).ifthenelse(samples / 12.92, ((samples + 0.055) / 1.055).pow(2.4));
}

// A table from one band's values to sRGB ones of the given depth.
VImage encodingTable(const VImage& linear, bool sixteenBit) {
    return encoded(VImage::bandjoin({linear, linear, linear}), sixteenBit).extract_band(0);
}

} // namespace

VImage inDeclaredColour(const VImage& image, const PhotoBytes& file, photo::Decoder decoder) {
    if (decoder != photo::Decoder::png || image.get_typeof(VIPS_META_ICC_NAME) != 0) {
        return image;
    }
    const std::optional<ToSrgb> conversion = toSrgb(pngColour(file.bytes()));
    if (!conversion) {
        return image;
    }
    const bool alpha = image.has_alpha();
    const int colourBands = image.bands() - (alpha ? 1 : 0);
    const bool sixteenBit = image.format() == VIPS_FORMAT_USHORT;
    if ((colourBands != 1 && colourBands != 3) ||
        (!sixteenBit && image.format() != VIPS_FORMAT_UCHAR)) {
        return image;
    }
    VImage colour = alpha ? image.extract_band(0, VImage::option()->set("n", colourBands)) : image;
    const VImage linear = linearLight(everyValue(sixteenBit), *conversion);
    // Grey stays neutral: its white is all a cHRM chunk could say of it.
    if (conversion->matrix && colourBands == 3) {
        // The mixed linear light goes back through a table too, at 16 bits.
        std::array<double, 9> matrix = *conversion->matrix;
        colour =
            (colour.maplut(linear).recomb(VImage::new_matrix(3, 3, matrix.data(), 9)) * 65535.0 +
             0.5)
                .cast(VIPS_FORMAT_USHORT)
                .maplut(encodingTable(everyValue(true), sixteenBit));
    } else {
        // Each sample on its own: one table from the stored value to the sRGB one.
        colour = colour.maplut(encodingTable(linear, sixteenBit));
        if (colourBands == 1) {
            colour = VImage::bandjoin({colour, colour, colour});
        }
    }
    colour = colour.copy(VImage::option()->set("interpretation", rgbOf(sixteenBit)));
    return alpha ? VImage::bandjoin({colour, image.extract_band(colourBands)}) : colour;
}

} // namespace orvane::codecs
