/*
 * Produces a watermarked copy of one photo. stamp decodes the source, turns it upright, and
 * composes the mark with withMark. It then encodes either HEIC via encodeHeic or JPEG via
 * jpegBytes and writeJpeg, and writes through writeFileAtomically. Each phase maps its library
 * exceptions to one ExportError kind: read, draw or write. Large buffers such as the decoded
 * photo, the canvas and the encoded pixels are emptied as soon as the next step has what it needs,
 * so fewer full-size copies are alive at once.
 */
#include "engine/Stamper.h"

#include "engine/AtomicFile.h"
#include "engine/Exporter.h"
#include "engine/HeifWriter.h"
#include "engine/MetadataCopy.h"
#include "engine/PlacementGeometry.h"
#include "engine/UprightCanvas.h"
#include "engine/Vips.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vips/vips8>

namespace orvane::Exporter {

namespace fs = std::filesystem;
using vips::VImage;

namespace {

constexpr double jpegQuality = 0.95;
constexpr int thumbnailSide = 160;

// Bytes that libvips allocated.
struct VipsBytes {
    // libvips hands out buffers that must be freed with g_free, so the deleter is g_free rather
    // than delete.
    std::unique_ptr<std::uint8_t, decltype(&g_free)> data{nullptr, &g_free};
    std::size_t size = 0;

    std::span<const std::uint8_t> span() const { return {data.get(), size}; }
};

bool sameFile(const fs::path& input, const fs::path& output) {
    std::error_code error;
    // equivalent fails with an error when the output does not exist yet. The fallback then
    // compares weakly canonical paths, which resolves links and dot segments in whatever part of
    // the path exists.
    if (fs::equivalent(input, output, error)) {
        return true;
    }
    std::error_code inputError;
    std::error_code outputError;
    const fs::path a = fs::weakly_canonical(input, inputError);
    const fs::path b = fs::weakly_canonical(output, outputError);
    return !inputError && !outputError && a == b;
}

// Composes the mark onto the canvas. Only the mark's box is taken into memory, drawn on and
// put back, so a large photo is never held twice.
VImage withMark(const VImage& canvas, Mark& mark, const Placement& placement) {
    const Size photo{static_cast<double>(canvas.width()), static_cast<double>(canvas.height())};
    const Rect rect = geometry::markRect(placement, photo, mark.aspect());
    // The box rounds outward to cover partly covered pixels and is clipped to the canvas. For
    // example, x = -3.4 with width 100 gives left 0 and right 97.
    const int left = std::max(0, static_cast<int>(std::floor(rect.x)));
    const int top = std::max(0, static_cast<int>(std::floor(rect.y)));
    const int right = std::min(canvas.width(), static_cast<int>(std::ceil(rect.x + rect.width)));
    const int bottom = std::min(canvas.height(), static_cast<int>(std::ceil(rect.y + rect.height)));
    // A zero, negative or NaN opacity, or a mark lying wholly off the canvas, leaves the canvas
    // untouched.
    if (!(placement.opacity > 0) || right <= left || bottom <= top) {
        return canvas;
    }
    const int width = right - left;
    const int height = bottom - top;

    Bitmap box = Bitmap::allocate(width, height, 3);
    VImage region = canvas.extract_area(left, top, width, height);
    VipsBytes pixels;
    pixels.data.reset(static_cast<std::uint8_t*>(region.write_to_memory(&pixels.size)));
    // The copy into the Bitmap assumes the region is 3-band 8-bit with the same row stride. A size
    // mismatch throws VError, which stamp reports as cannotDraw.
    if (pixels.size != box.stride * static_cast<std::size_t>(height)) {
        throw vips::VError("unexpected mark box size");
    }
    std::memcpy(box.pixels.get(), pixels.data.get(), pixels.size);

    // Invert is drawn as a difference blend against the photo; every other colour is drawn
    // normally.
    const BlendMode mode =
        placement.color == MarkColor::invert ? BlendMode::difference : BlendMode::normal;
    // The rectangle is shifted into the box's own coordinates, so a mark clipped at the left or
    // top keeps its true position.
    mark.image(placement.color)
        ->draw(box, Rect{rect.x - left, rect.y - top, rect.width, rect.height}, placement.opacity,
               mode);

    // The pixels are copied into a new libvips image, so the Bitmap and the JPEG buffer may be
    // freed afterwards.
    VipsImage* drawn = vips_image_new_from_memory_copy(box.pixels.get(), pixels.size, width, height,
                                                       3, VIPS_FORMAT_UCHAR);
    if (!drawn) {
        throw vips::VError();
    }
    return canvas.insert(VImage(drawn), left, top);
}

VipsBytes jpegBytes(const VImage& image, int quality, bool stripped = true) {
    VipsBytes bytes;
    void* data = nullptr;
    // strip drops the image's own metadata; for the full-size copy, writeJpeg embeds the source's
    // metadata through MetadataCopy. Huffman optimisation and progressive scans are turned off.
    image.write_to_buffer(".jpg", &data, &bytes.size,
                          VImage::option()
                              ->set("Q", quality)
                              ->set("strip", stripped)
                              ->set("optimize_coding", false)
                              ->set("interlace", false));
    bytes.data.reset(static_cast<std::uint8_t*>(data));
    return bytes;
}

// A small JPEG of the stamped copy, decoded from the copy itself at a fraction of its size.
VipsBytes thumbnailOf(std::span<const std::uint8_t> jpeg) {
    // A null free function means libvips never frees the span's bytes, and the blob is released on
    // both the normal path and the exception path.
    VipsBlob* blob = vips_blob_new(nullptr, jpeg.data(), jpeg.size());
    try {
        // The thumbnail is fitted into a 160×160 box and encoded at quality 80.
        const VImage small = VImage::thumbnail_buffer(
            blob, thumbnailSide, VImage::option()->set("height", thumbnailSide));
        vips_area_unref(VIPS_AREA(blob));
        return jpegBytes(small, 80);
    } catch (...) {
        vips_area_unref(VIPS_AREA(blob));
        throw;
    }
}

void writeJpeg(const fs::path& output, VipsBytes pixels, const std::string& icc,
               const MetadataCopy& metadata) {
    VipsBytes thumbnail;
    // A thumbnail is made only when the source carried one.
    if (metadata.hadThumbnail()) {
        thumbnail = thumbnailOf(pixels.span());
    }
    const std::vector<std::uint8_t> file =
        metadata.embeddedInJpeg(pixels.span(), icc, thumbnail.span());
    // The encoded JPEG is released before writing, since file already holds its own bytes.
    pixels = {};
    writeFileAtomically(output, file);
}

} // namespace

void stamp(const fs::path& input, const fs::path& output, Mark& mark, const Placement& placement) {
    // libvips must be started before any decode, and the same-file check comes before the source
    // is opened.
    ensureVipsStarted();
    if (sameFile(input, output)) {
        throw ExportError::cannotWrite(output);
    }

    DecodedPhoto photo;
    try {
        photo = decodePhoto(input);
    } catch (const vips::VError&) {
        throw ExportError::cannotRead(input);
    }
    MetadataCopy metadata = MetadataCopy::read(input);

    UprightCanvas canvas;
    try {
        canvas = uprightCanvas(photo);
        canvas.image = withMark(canvas.image, mark, placement);
    } catch (const vips::VError&) {
        throw ExportError::cannotDraw(input);
    } catch (const std::bad_alloc&) {
        throw ExportError::cannotDraw(input);
    }
    // Orientation values 2 to 8 mean the decoded pixels needed a flip or turn to become upright; 1
    // and other values mean they did not.
    const bool rotated = photo.orientation >= 2 && photo.orientation <= 8;
    photo = {};
    const Size upright{static_cast<double>(canvas.image.width()),
                       static_cast<double>(canvas.image.height())};

    // create_directories sits outside the try blocks, so its filesystem_error reaches the caller
    // unchanged.
    if (output.has_parent_path()) {
        fs::create_directories(output.parent_path());
    }

    try {
        // The metadata is given the upright size before either encoder reads the EXIF or XMP from
        // it.
        metadata.makeUpright(upright, rotated);
        if (outputType(input).format == ImageFormat::heic) {
            std::size_t size = 0;
            VipsBytes pixels;
            // HEIC is encoded from raw 3-band 8-bit pixels with a stride of width × 3, so the size
            // and dimensions are taken before the canvas is cleared.
            pixels.data.reset(static_cast<std::uint8_t*>(canvas.image.write_to_memory(&size)));
            pixels.size = size;
            const int width = canvas.image.width();
            const int height = canvas.image.height();
            const HeicOptions options{
                .quality = jpegQuality,
                .icc = canvas.icc,
                .exif = metadata.exifBlock(),
                .xmp = metadata.xmpPacket(),
            };
            canvas = {};
            const std::vector<std::uint8_t> file = encodeHeic(
                {pixels.data.get(), width, height, static_cast<std::size_t>(width) * 3}, options);
            pixels = {};
            writeFileAtomically(output, file);
        } else {
            VipsBytes pixels =
                jpegBytes(canvas.image, static_cast<int>(std::lround(jpegQuality * 100)));
            const std::string icc = std::move(canvas.icc);
            canvas = {};
            writeJpeg(output, std::move(pixels), icc, metadata);
        }
    } catch (const vips::VError&) {
        throw ExportError::cannotWrite(output);
    } catch (const Exiv2::AnyError&) {
        throw ExportError::cannotWrite(output);
    } catch (const HeicFailure&) {
        throw ExportError::cannotWrite(output);
    } catch (const std::system_error&) {
        // std::system_error covers failures from writing the file that are not filesystem-creation
        // errors, since those are raised outside this block.
        throw ExportError::cannotWrite(output);
    } catch (const std::bad_alloc&) {
        throw ExportError::cannotWrite(output);
    }
}

} // namespace orvane::Exporter
