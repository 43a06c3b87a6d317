/*
 * Wraps each libheif handle type in a std::unique_ptr whose deleter calls that type's own free or
 * release function once, when its owner goes.
 */
#pragma once

#include <libheif/heif.h>
#include <memory>

// Owners of libheif's handles, each freed by its own function. Engine-internal.
namespace orvane::heif {

// Free is the function itself as a template argument, so the deleter holds no state.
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
using Nclx = std::unique_ptr<heif_color_profile_nclx, Deleter<heif_nclx_color_profile_free>>;

} // namespace orvane::heif
