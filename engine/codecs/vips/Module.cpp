/*
 * Gives the photo codecs module its codec object, with every libvips failure passed through
 * `cleared` so the library's stored error text is dropped before the exception leaves. VipsCodecs
 * reads headers, builds previews and decodes photos into a VipsCanvas. The canvas keeps the
 * photo's bytes and decoded photo until `makeUpright` turns them into the upright canvas that
 * `box`, `put`, `jpeg` and `rows` then work on, so that call comes first. `orvane_photo_codecs`
 * hands out its single instance only to a caller of the same interface version.
 */
#include "engine/codecs/vips/Module.h"

#include "engine/codecs/PhotoCodecs.h"
#include "engine/codecs/vips/UprightCanvas.h"

#include <cstring>
#include <optional>
#include <utility>

namespace orvane::codecs {

using photo::Decoder;
using vips::VImage;

namespace {

// libvips keeps the text of every error until it is cleared; its failures leave here as
// exceptions only.
template <typename Work>
auto cleared(Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const std::exception&) {
        // Only exceptions derived from std::exception are caught here; the rethrow passes on the
        // original one unchanged.
        vips_error_clear();
        throw;
    }
}

class VipsCanvas final : public Canvas {
public:
    VipsCanvas(PhotoBytes bytes, DecodedPhoto photo)
        : bytes_(std::move(bytes))
        , photo_(std::move(photo)) {}

    void makeUpright() override {
        cleared([&] {
            upright_ = uprightCanvas(photo_);
            // Orientations 2 to 8 move pixels; 1 or any value outside 1..8 counts as not rotated.
            rotated_ = photo_.orientation >= 2 && photo_.orientation <= 8;
            readWhileEncoded_ = photo_.readWhileEncoded;
            // Emptied once its fields are read, so the decoded photo is not kept beside the
            // upright canvas that every later call uses.
            photo_ = {};
        });
    }
    int width() const override { return upright_.image.width(); }
    int height() const override { return upright_.image.height(); }
    bool rotated() const override { return rotated_; }
    const std::string& icc() const override { return upright_.icc; }
    bool sourceEncoding() const override { return upright_.sourceEncoding; }
    bool readWhileEncoded() const override { return readWhileEncoded_; }

    Bitmap box(int left, int top, int width, int height) override {
        return cleared([&] {
            Bitmap pixels = Bitmap::allocate(width, height, 3);
            std::size_t size = 0;
            const std::unique_ptr<void, decltype(&g_free)> region(
                upright_.image.extract_area(left, top, width, height).write_to_memory(&size),
                &g_free);
            // The single memcpy below needs the libvips buffer to match the bitmap exactly:
            // `stride` bytes for each of `height` rows.
            if (size != pixels.stride * static_cast<std::size_t>(height)) {
                throw vips::VError("unexpected mark box size");
            }
            std::memcpy(pixels.pixels.get(), region.get(), size);
            return pixels;
        });
    }

    void put(const Bitmap& pixels, int left, int top) override {
        cleared([&] {
            // The bitmap's bytes are copied into the new image, so `pixels` need not outlive the
            // inserted result.
            VipsImage* drawn = vips_image_new_from_memory_copy(
                pixels.pixels.get(), pixels.stride * static_cast<std::size_t>(pixels.height),
                pixels.width, pixels.height, 3, VIPS_FORMAT_UCHAR);
            if (!drawn) {
                throw vips::VError();
            }
            upright_.image = upright_.image.insert(VImage(drawn), left, top);
            // The region was made on the image before the insert; dropping it makes the next
            // `rows` call build one over the new image.
            region_.reset();
        });
    }

    jpeg::Encoded jpeg(int quality) override {
        return cleared([&] {
            jpeg::Encoded bytes{{nullptr, &g_free}, 0};
            void* data = nullptr;
            upright_.image.write_to_buffer(".jpg", &data, &bytes.size,
                                           VImage::option()
                                               ->set("Q", quality)
                                               ->set("strip", true)
                                               ->set("optimize_coding", false)
                                               ->set("interlace", false));
            // From here the libvips buffer belongs to the result and is freed with g_free.
            bytes.data.reset(static_cast<std::uint8_t*>(data));
            return bytes;
        });
    }

    void rows(int first, int count, std::uint8_t* rows, std::size_t stride) override {
        cleared([&] {
            if (!region_) {
                region_ = vips::VRegion::new_from_image(upright_.image);
            }
            // Prepares the full width of rows `first` to `first + count - 1`; each row's `width *
            // 3` bytes then go `stride` bytes apart, so `stride` must be at least that.
            region_->prepare(0, first, width(), count);
            const std::size_t rowBytes = static_cast<std::size_t>(width()) * 3;
            for (int k = 0; k < count; ++k) {
                std::memcpy(rows + static_cast<std::size_t>(k) * stride,
                            region_->addr(0, first + k), rowBytes);
            }
        });
    }

private:
    // Members are destroyed in reverse order, so these bytes, declared first, outlive the images
    // read from them.
    PhotoBytes bytes_; // read by the images below, so gone after them
    DecodedPhoto photo_;
    UprightCanvas upright_;
    bool rotated_ = false;
    bool readWhileEncoded_ = false;
    // Rows are asked for in order, a strip at a time; one region serves them all.
    std::optional<vips::VRegion> region_;
};

class VipsCodecs final : public PhotoCodecs {
public:
    // Code beside the engine may open any of the four formats with libvips itself.
    void startVips() override { startHeifDecoder(); }

    StoredHeader header(const PhotoBytes& photo, Decoder decoder) override {
        return cleared([&] {
            const VImage image = open(photo, decoder, VIPS_ACCESS_SEQUENTIAL);
            // The EXIF stays empty unless the image carries it as a blob.
            StoredHeader header{image.width(), image.height(), orientationOf(image, decoder), {}};
            if (image.get_typeof(VIPS_META_EXIF_NAME) == VIPS_TYPE_BLOB) {
                std::size_t size = 0;
                const auto* data =
                    static_cast<const std::uint8_t*>(image.get_blob(VIPS_META_EXIF_NAME, &size));
                header.exif.assign(data, data + size);
            }
            return header;
        });
    }

    Bitmap preview(const PhotoBytes& photo, Decoder decoder, int orientation,
                   int maxPixels) override {
        return cleared([&] { return codecs::preview(photo, decoder, orientation, maxPixels); });
    }

    std::unique_ptr<Canvas> decode(const PhotoBytes& photo, Decoder decoder) override {
        return cleared(
            [&] { return std::make_unique<VipsCanvas>(photo, decodePhoto(photo, decoder)); });
    }
};

} // namespace

} // namespace orvane::codecs

orvane::codecs::PhotoCodecs* orvane_photo_codecs(int interfaceVersion) {
    static orvane::codecs::VipsCodecs codecs;
    // A caller built for another interface version gets null rather than an object whose layout it
    // does not know.
    return interfaceVersion == orvane::codecs::interfaceVersion ? &codecs : nullptr;
}
