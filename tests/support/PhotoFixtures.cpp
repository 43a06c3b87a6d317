/*
 * Writes test photos to disk and builds the pixel images and profile bytes they start from.
 * writePhoto hands HEIC entirely to libheif, which takes the pixels, profile, orientation and EXIF
 * in one encode. The other formats get their profile attached as libvips metadata and are saved by
 * libvips, or by turbojpeg for 4:2:2 JPEG. Those files are then reopened with exiv2 to add EXIF
 * and, for 4:2:2, the profile. solid, cornerBlocks and photoLike make 8-bit sRGB images, and
 * Handle owns the libheif, turbojpeg and lcms objects so that a throw releases them.
 */
#include "support/PhotoFixtures.h"

#include "engine/codecs/Vips.h"

#include <exiv2/exiv2.hpp>
#include <lcms2.h>
#include <libheif/heif.h>
#include <turbojpeg.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace orvane::test {

namespace fs = std::filesystem;
using vips::VImage;

namespace {

// A unique_ptr whose deleter is a captureless lambda that calls Free, so the pointer carries no
// extra state.
template <class T, auto Free>
using Handle = std::unique_ptr<T, decltype([](T* p) { Free(p); })>;

// Turns a libheif status into an exception carrying its message, so each checked libheif call
// below either succeeds or throws.
void check(heif_error error) {
    if (error.code != heif_error_Ok) {
        throw std::runtime_error(std::string("libheif: ") + error.message);
    }
}

VImage withProfile(const VImage& pixels, const std::string& profile) {
    // copy() gives a new image header, so the profile is set there and not on the caller's image.
    // An empty profile leaves whatever profile the pixels already carry.
    VImage image = pixels.copy();
    if (!profile.empty()) {
        vips_image_set_blob_copy(image.get_image(), VIPS_META_ICC_NAME, profile.data(),
                                 profile.size());
    }
    return image;
}

Exiv2::ExifData exifFor(const PhotoOptions& options) {
    Exiv2::ExifData exif;
    // Orientation 0 writes no tag. Entries in options.exif are set after it, so an explicit
    // Exif.Image.Orientation entry wins.
    if (options.orientation != 0) {
        exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(options.orientation);
    }
    for (const auto& [key, value] : options.exif) {
        exif[key] = value;
    }
    return exif;
}

// JPEG with 4:2:2 chroma, which libvips' saver does not offer; the profile goes in afterwards.
void writeJpeg422(const VImage& pixels, const fs::path& path, int quality) {
    // Casting to 8 bits first makes write_to_memory return packed bytes in the order TJPF_RGB
    // reads.
    const VImage rgb = pixels.cast(VIPS_FORMAT_UCHAR);
    if (rgb.bands() != 3) {
        throw std::invalid_argument("4:2:2 JPEG fixtures need 3 bands");
    }
    std::size_t size = 0;
    const Handle<void, g_free> memory(rgb.write_to_memory(&size));
    const Handle<void, tjDestroy> compressor(tjInitCompress());
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    // A pitch of 0 tells turbojpeg that rows are packed at width × 3 bytes. A null output pointer
    // lets it allocate the buffer, which is released here through tjFree.
    if (tjCompress2(compressor.get(), static_cast<unsigned char*>(memory.get()), rgb.width(), 0,
                    rgb.height(), TJPF_RGB, &jpeg, &jpegSize, TJSAMP_422, quality,
                    TJFLAG_ACCURATEDCT) != 0) {
        throw std::runtime_error("turbojpeg could not compress");
    }
    const Handle<unsigned char, tjFree> owned(jpeg);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(jpegSize));
    // flush also reports a file that failed to open, because the stream stays in its failed state.
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void writeHeic(const VImage& pixels, const fs::path& path, const PhotoOptions& options) {
    const VImage image = pixels.cast(VIPS_FORMAT_UCHAR);
    const bool alpha = image.bands() == 4;
    if (image.bands() != 3 && !alpha) {
        throw std::invalid_argument("HEIC fixtures need 3 or 4 bands");
    }
    std::size_t size = 0;
    const Handle<void, g_free> memory(image.write_to_memory(&size));
    const auto* source = static_cast<const std::uint8_t*>(memory.get());
    const int width = image.width();
    const int height = image.height();
    // Rows are copied one at a time because libheif's plane stride may be wider than a packed row.
    // A 10-pixel RGB row, for example, is 30 bytes whatever the stride.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * image.bands();

    const Handle<heif_context, heif_context_free> context(heif_context_alloc());
    heif_image* rawImage = nullptr;
    check(heif_image_create(width, height, heif_colorspace_RGB,
                            alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                            &rawImage));
    const Handle<heif_image, heif_image_release> heifImage(rawImage);
    check(heif_image_add_plane(heifImage.get(), heif_channel_interleaved, width, height, 8));
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(heifImage.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y) {
        std::copy_n(source + y * rowBytes, rowBytes, plane + static_cast<std::size_t>(y) * stride);
    }
    if (!options.iccProfile.empty()) {
        // The "prof" type marks the bytes as a raw ICC profile.
        check(heif_image_set_raw_color_profile(heifImage.get(), "prof", options.iccProfile.data(),
                                               options.iccProfile.size()));
    }

    heif_encoder* rawEncoder = nullptr;
    check(heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder));
    const Handle<heif_encoder, heif_encoder_release> encoder(rawEncoder);
    check(heif_encoder_set_lossy_quality(encoder.get(), options.quality));
    const Handle<heif_encoding_options, heif_encoding_options_free> encoding(
        heif_encoding_options_alloc());
    // Only values 1 to 8 go into libheif's orientation. Any other non-zero value reaches the file
    // only through the EXIF tag.
    if (options.orientation >= 1 && options.orientation <= 8) {
        encoding->image_orientation = static_cast<heif_orientation>(options.orientation);
    }
    heif_image_handle* rawHandle = nullptr;
    check(heif_context_encode_image(context.get(), heifImage.get(), encoder.get(), encoding.get(),
                                    &rawHandle));
    const Handle<heif_image_handle, heif_image_handle_release> handle(rawHandle);

    // EXIF is attached to the handle the encode returned, so it must come after encoding. The file
    // is written last, with everything the context holds.
    const Exiv2::ExifData exif = exifFor(options);
    if (!exif.empty()) {
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
        check(heif_context_add_exif_metadata(context.get(), handle.get(), blob.data(),
                                             static_cast<int>(blob.size())));
    }
    check(heif_context_write_to_file(context.get(), path.c_str()));
}

} // namespace

void writePhoto(const VImage& pixels, const fs::path& path, const PhotoOptions& options) {
    ensureVipsStarted();
    // HEIC returns early because writeHeic embeds the profile and EXIF itself.
    if (options.format == PhotoFormat::heic) {
        writeHeic(pixels, path, options);
        return;
    }
    const VImage image = withProfile(pixels, options.iccProfile);
    switch (options.format) {
    case PhotoFormat::jpeg:
        // Only 4:2:2 goes through turbojpeg. libvips takes none as subsampling off and both as on.
        if (options.chroma == ChromaSubsampling::horizontal) {
            writeJpeg422(image, path, options.quality);
        } else {
            image.jpegsave(path.c_str(),
                           VImage::option()
                               ->set("Q", options.quality)
                               ->set("subsample_mode", options.chroma == ChromaSubsampling::both
                                                           ? VIPS_FOREIGN_SUBSAMPLE_ON
                                                           : VIPS_FOREIGN_SUBSAMPLE_OFF));
        }
        break;
    case PhotoFormat::png:
        image.pngsave(path.c_str());
        break;
    case PhotoFormat::tiff:
        image.tiffsave(path.c_str());
        break;
    // Never reached, since HEIC returned above.
    case PhotoFormat::heic:
        break;
    }

    const Exiv2::ExifData exif = exifFor(options);
    // True when chroma is horizontal and a profile is given, the case where writeJpeg422
    // compresses bare pixels and drops the profile metadata. Files with no EXIF and no dropped
    // profile are not reopened.
    const bool profileLeftOut =
        options.chroma == ChromaSubsampling::horizontal && !options.iccProfile.empty();
    if (exif.empty() && !profileLeftOut) {
        return;
    }
    auto file = Exiv2::ImageFactory::open(path.string());
    // Reading first keeps the metadata already in the file, such as a profile libvips embedded,
    // when writeMetadata rewrites it.
    file->readMetadata();
    for (const auto& datum : exif) {
        file->exifData()[datum.key()] = datum.value();
    }
    if (profileLeftOut) {
        Exiv2::DataBuf profile(reinterpret_cast<const Exiv2::byte*>(options.iccProfile.data()),
                               static_cast<long>(options.iccProfile.size()));
        file->setIccProfile(profile);
    }
    file->writeMetadata();
}

VImage solid(int width, int height, const std::vector<double>& values) {
    ensureVipsStarted();
    // A black image with one band per value is turned into a constant image of those values, cast
    // to 8 bits and tagged sRGB. For example, {128, 128, 128} gives mid-grey.
    return VImage::black(width, height, VImage::option()->set("bands", int(values.size())))
        .new_from_image(values)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

VImage cornerBlocks(int width, int height, int block) {
    ensureVipsStarted();
    VImage image = solid(width, height, {128, 128, 128});
    // Top-left, top-right, bottom-left and bottom-right, the same order as cornerColours. For 100
    // × 80 with a block of 10, the last three start at (90, 0), (0, 70) and (90, 70). Where blocks
    // overlap, later inserts cover earlier ones.
    const int at[4][2] = {
        {0, 0}, {width - block, 0}, {0, height - block}, {width - block, height - block}};
    for (int i = 0; i < 4; ++i) {
        const auto& colour = cornerColours[static_cast<std::size_t>(i)];
        image = image.insert(
            solid(block, block, {double(colour[0]), double(colour[1]), double(colour[2])}),
            at[i][0], at[i][1]);
    }
    return image;
}

VImage photoLike(int width, int height, unsigned seed) {
    ensureVipsStarted();
    // Band 0 of xyz holds each pixel's x and band 1 its y.
    const VImage xy = VImage::xyz(width, height);
    const VImage x = xy[0];
    const VImage y = xy[1];
    // s runs from 1.0 to 1.6 with seed % 7, so seed 9 gives 1.2.
    const double s = 1 + 0.1 * (seed % 7);
    // Broad light falloff and colour gradients.
    const VImage sky = (x * (0.9 / width) + y * (0.4 / height)) * 90 * s;
    // Amplitude 40, with the phase running from 0 to 9 across the width and from 0 to 5 down the
    // height.
    const VImage wave = ((x / (width / 9.0) + y / (height / 5.0)).sin() * 40);
    // Hard-edged shapes: a checker of large tiles and a diagonal band, the structure of a scene.
    const VImage tiles = ((x / (width / 12)).floor() + (y / (height / 8)).floor()) % 2.0 * 35;
    // 60 where a pixel lies within width / 10 of the line x = 1.3 y, and 0 elsewhere.
    const VImage band = ((x - y * 1.3).abs() < width / 10.0)
                            .ifthenelse(std::vector<double>{60}, std::vector<double>{0});
    // Fine texture and sensor-like noise.
    const VImage texture = ((x * 0.35).sin() * (y * 0.27).cos()) * 12;
    // Each channel's noise gets its own seed, seed × 31 + salt, so the channels differ while the
    // same seed repeats the same picture.
    const auto noise = [&](int salt) {
        return VImage::gaussnoise(width, height,
                                  VImage::option()
                                      ->set("sigma", 4.0)
                                      ->set("mean", 0.0)
                                      ->set("seed", static_cast<int>(seed * 31 + salt)));
    };
    // The sums are float. The cast to 8 bits below clips anything outside 0 to 255.
    const VImage r = sky + wave + tiles + texture + noise(1) + 40;
    const VImage g = sky * 0.8 + wave * 0.6 + band + texture + noise(2) + 50;
    const VImage b = (sky * -0.5) + tiles * 0.5 + band * 0.7 + noise(3) + 150;
    return VImage::bandjoin({r, g, b})
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

std::string adobeRgbProfile() {
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    const Handle<cmsToneCurve, cmsFreeToneCurve> gamma(cmsBuildGamma(nullptr, 563.0 / 256.0));
    // One tone curve serves all three channels.
    cmsToneCurve* curves[3] = {gamma.get(), gamma.get(), gamma.get()};
    const Handle<void, cmsCloseProfile> profile(cmsCreateRGBProfile(&white, &primaries, curves));
    cmsUInt32Number size = 0;
    // The first save, with a null buffer, only reports the size needed. The second fills the
    // string.
    if (!profile || !cmsSaveProfileToMem(profile.get(), nullptr, &size)) {
        throw std::runtime_error("lcms2 could not make the profile");
    }
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(profile.get(), bytes.data(), &size);
    // lcms dates the header with the second it was made; a fixed date makes the same bytes
    // every time, so that files made from them can be compared and fuzzing runs repeated.
    bytes.replace(24, 12, std::string("\x07\xe8\x00\x05\x00\x11\x00\x08\x00\x1e\x00\x00", 12));
    return bytes;
}

} // namespace orvane::test
