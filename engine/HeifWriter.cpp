#include "engine/HeifWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <libheif/heif.h>
#include <memory>

namespace orvane {

namespace {

template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};
using Context = std::unique_ptr<heif_context, Deleter<heif_context_free>>;
using Encoder = std::unique_ptr<heif_encoder, Deleter<heif_encoder_release>>;
using Image = std::unique_ptr<heif_image, Deleter<heif_image_release>>;
using Handle = std::unique_ptr<heif_image_handle, Deleter<heif_image_handle_release>>;
using EncodingOptions = std::unique_ptr<heif_encoding_options, Deleter<heif_encoding_options_free>>;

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

} // namespace

std::vector<std::uint8_t> encodeHeic(const RgbPixels& pixels, const HeicOptions& options) {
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
    check(heif_image_create(pixels.width, pixels.height, heif_colorspace_RGB,
                            heif_chroma_interleaved_RGB, &rawImage));
    const Image image(rawImage);
    check(heif_image_add_plane(image.get(), heif_channel_interleaved, pixels.width, pixels.height,
                               8));
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    if (!plane) {
        throw HeicFailure("cannot allocate the HEIF image");
    }
    const std::size_t rowBytes = static_cast<std::size_t>(pixels.width) * 3;
    for (int y = 0; y < pixels.height; ++y) {
        std::memcpy(plane + static_cast<std::size_t>(y) * stride,
                    pixels.data + static_cast<std::size_t>(y) * pixels.stride, rowBytes);
    }
    if (!options.icc.empty()) {
        check(heif_image_set_raw_color_profile(image.get(), "prof", options.icc.data(),
                                               options.icc.size()));
    }

    const EncodingOptions encoding(heif_encoding_options_alloc());
    encoding->save_alpha_channel = 0;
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

} // namespace orvane
