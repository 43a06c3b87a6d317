#include "engine/codecs/PngChunks.h"
#include "engine/codecs/vips/Module.h"

#include <array>

namespace orvane::codecs {

namespace fs = std::filesystem;
using vips::VImage;

namespace {

// Samples from 0 to 1 to linear light.
VImage linearLight(const VImage& samples, const ToSrgb& conversion) {
    if (conversion.exponent) {
        return samples.pow(*conversion.exponent);
    }
    return (samples <= 0.04045).ifthenelse(samples / 12.92, ((samples + 0.055) / 1.055).pow(2.4));
}

} // namespace

VImage inDeclaredColour(const VImage& image, const fs::path& file, photo::Decoder decoder) {
    if (decoder != photo::Decoder::png || image.get_typeof(VIPS_META_ICC_NAME) != 0) {
        return image;
    }
    const std::optional<ToSrgb> conversion = toSrgb(pngColour(file));
    if (!conversion) {
        return image;
    }
    const bool alpha = image.has_alpha();
    const int colourBands = image.bands() - (alpha ? 1 : 0);
    if (colourBands != 1 && colourBands != 3) {
        return image;
    }
    const bool sixteenBit = image.format() == VIPS_FORMAT_USHORT;
    VImage colour = alpha ? image.extract_band(0, VImage::option()->set("n", colourBands)) : image;
    colour =
        linearLight(colour.cast(VIPS_FORMAT_FLOAT) / (sixteenBit ? 65535.0 : 255.0), *conversion);
    if (colourBands == 1) {
        // Grey stays neutral: its white is all a cHRM chunk could say of it.
        colour = VImage::bandjoin({colour, colour, colour});
    } else if (conversion->matrix) {
        std::array<double, 9> matrix = *conversion->matrix;
        colour = colour.recomb(VImage::new_matrix(3, 3, matrix.data(), 9));
    }
    colour = colour.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_scRGB))
                 .colourspace(sixteenBit ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB);
    return alpha ? VImage::bandjoin({colour, image.extract_band(colourBands)}) : colour;
}

} // namespace orvane::codecs
