#include "engine/codecs/heif/Module.h"

#include "engine/codecs/heif/Handles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace orvane::codecs {

namespace {

using heif::Context;
using heif::Encoder;
using heif::EncodingOptions;
using heif::Handle;
using heif::Image;

void check(heif_error error) {
    if (error.code != heif_error_Ok) {
        throw HeicFailure(error.message ? error.message : "HEIF error");
    }
}

// x265's rate factor for a quality from 0 to 1: 0.95 gives CRF 15, which on photographs is
// visually lossless. libheif's own scale (CRF = (100 - q) / 2) would give CRF 2.5 at q 95 and
// spend several times the bytes and the time for no visible gain.
int encoderQuality(double quality) {
    const double q = std::clamp(quality, 0.0, 1.0);
    const double crf = std::min((1 - q) * 300, 51.0);
    return static_cast<int>(std::lround(100 - 2 * crf));
}

// The speed preset. The default one spends over 30 s of CPU time on 12 megapixels, and even the
// "fast" family 10 s or more, as libheif turns on costly analysis for stills; this one encodes
// 12 megapixels in about 3 s at a rate factor that keeps the picture visually intact.
constexpr const char* speedPreset = "ultrafast";

heif_error appendTo(heif_context*, const void* data, size_t size, void* userdata) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(userdata);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

constexpr int stripRows = 64; // even, so chroma rows pair up within a strip

// Full-range BT.601 YCbCr, 16-bit fixed point: the matrix HEIF readers assume by default.
std::uint8_t clamped(int v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

std::uint8_t luma(const std::uint8_t* p) {
    return clamped((19595 * p[0] + 38470 * p[1] + 7471 * p[2] + 32768) >> 16);
}

// Chroma of the sum of four pixels.
std::uint8_t blue(int r, int g, int b) {
    return clamped(((-11059 * r - 21709 * g + 32768 * b + (1 << 17)) >> 18) + 128);
}
std::uint8_t red(int r, int g, int b) {
    return clamped(((32768 * r - 27439 * g - 5329 * b + (1 << 17)) >> 18) + 128);
}

struct Planes {
    std::uint8_t* y;
    std::uint8_t* cb;
    std::uint8_t* cr;
    int yStride, cbStride, crStride;
};

// One strip of RGB rows into the planes: every luma sample, and chroma from 2 by 2 averages
// (an odd last row or column pairs with itself).
void convertStrip(const std::uint8_t* rgb, std::size_t stride, int width, int first, int count,
                  const Planes& planes) {
    for (int k = 0; k < count; ++k) {
        const std::uint8_t* row = rgb + static_cast<std::size_t>(k) * stride;
        std::uint8_t* y = planes.y + static_cast<std::size_t>(first + k) * planes.yStride;
        for (int x = 0; x < width; ++x) {
            y[x] = luma(row + x * 3);
        }
    }
    for (int k = 0; k < count; k += 2) {
        const std::uint8_t* top = rgb + static_cast<std::size_t>(k) * stride;
        const std::uint8_t* bottom = k + 1 < count ? top + stride : top;
        const int cy = (first + k) / 2;
        std::uint8_t* cb = planes.cb + static_cast<std::size_t>(cy) * planes.cbStride;
        std::uint8_t* cr = planes.cr + static_cast<std::size_t>(cy) * planes.crStride;
        for (int x = 0; x < width; x += 2) {
            const int right = (x + 1 < width ? x + 1 : x) * 3;
            const int left = x * 3;
            const int r = top[left] + top[right] + bottom[left] + bottom[right];
            const int g = top[left + 1] + top[right + 1] + bottom[left + 1] + bottom[right + 1];
            const int b = top[left + 2] + top[right + 2] + bottom[left + 2] + bottom[right + 2];
            cb[x / 2] = blue(r, g, b);
            cr[x / 2] = red(r, g, b);
        }
    }
}

} // namespace

std::vector<std::uint8_t> encodeHeic(int width, int height, const RgbRows& rows,
                                     const HeicOptions& options) {
    const Context context(heif_context_alloc());
    if (!context) {
        throw HeicFailure("cannot allocate a HEIF context");
    }
    heif_encoder* rawEncoder = nullptr;
    check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder));
    const Encoder encoder(rawEncoder);
    check(heif_encoder_set_lossy_quality(encoder.get(), encoderQuality(options.quality)));
    check(heif_encoder_set_parameter_string(encoder.get(), "preset", speedPreset));
    check(heif_encoder_set_parameter_string(encoder.get(), "chroma", "420"));

    heif_image* rawImage = nullptr;
    check(heif_image_create(width, height, heif_colorspace_YCbCr, heif_chroma_420, &rawImage));
    const Image image(rawImage);
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    check(heif_image_add_plane(image.get(), heif_channel_Y, width, height, 8));
    check(heif_image_add_plane(image.get(), heif_channel_Cb, chromaWidth, chromaHeight, 8));
    check(heif_image_add_plane(image.get(), heif_channel_Cr, chromaWidth, chromaHeight, 8));
    Planes planes{};
    planes.y = heif_image_get_plane(image.get(), heif_channel_Y, &planes.yStride);
    planes.cb = heif_image_get_plane(image.get(), heif_channel_Cb, &planes.cbStride);
    planes.cr = heif_image_get_plane(image.get(), heif_channel_Cr, &planes.crStride);
    if (!planes.y || !planes.cb || !planes.cr) {
        throw HeicFailure("cannot allocate the HEIF image");
    }
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    std::vector<std::uint8_t> strip(stride * stripRows);
    for (int first = 0; first < height; first += stripRows) {
        const int count = std::min(stripRows, height - first);
        rows(first, count, strip.data(), stride);
        convertStrip(strip.data(), stride, width, first, count, planes);
    }

    const heif::Nclx nclx(heif_nclx_color_profile_alloc());
    if (!nclx) {
        throw HeicFailure("cannot allocate a colour description");
    }
    nclx->color_primaries = static_cast<heif_color_primaries>(options.coding.primaries);
    nclx->transfer_characteristics =
        static_cast<heif_transfer_characteristics>(options.coding.transfer);
    nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx->full_range_flag = 1;
    check(heif_image_set_nclx_color_profile(image.get(), nclx.get()));
    if (!options.icc.empty()) {
        check(heif_image_set_raw_color_profile(image.get(), "prof", options.icc.data(),
                                               options.icc.size()));
    }

    const EncodingOptions encoding(heif_encoding_options_alloc());
    encoding->save_alpha_channel = 0;
    // The profile says what the colours are; the other box says how the samples encode them.
    encoding->save_two_colr_boxes_when_ICC_and_nclx_available = 1;
    // Some viewers misread a picture that has both boxes, so the colour box is written only
    // when it says more than readers assume without it: a source coded other than as sRGB.
    if (!(options.coding == HeicCoding{})) {
        encoding->macOS_compatibility_workaround_no_nclx_profile = 0;
        encoding->output_nclx_profile = nclx.get();
    }
    heif_image_handle* rawHandle = nullptr;
    check(heif_context_encode_image(context.get(), image.get(), encoder.get(), encoding.get(),
                                    &rawHandle));
    const Handle handle(rawHandle);
    if (!options.exif.empty()) {
        check(heif_context_add_exif_metadata(context.get(), handle.get(), options.exif.data(),
                                             static_cast<int>(options.exif.size())));
    }
    if (!options.xmp.empty()) {
        check(heif_context_add_XMP_metadata(context.get(), handle.get(), options.xmp.data(),
                                            static_cast<int>(options.xmp.size())));
    }

    std::vector<std::uint8_t> bytes;
    heif_writer writer{1, appendTo};
    check(heif_context_write(context.get(), &writer, &bytes));
    return bytes;
}

} // namespace orvane::codecs
