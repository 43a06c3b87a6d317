#include "engine/codecs/vips/Module.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace orvane::codecs {

namespace fs = std::filesystem;
using photo::Decoder;
using vips::VError;
using vips::VImage;

namespace {

// Colour bands as 8-bit sRGB: through the embedded profile when there is one that fits, the
// generic CMYK profile for CMYK without one, else libvips' own conversion.
VImage colourToSrgb(VImage image) {
    if (image.get_typeof(VIPS_META_ICC_NAME) != 0) {
        try {
            return image.icc_transform("srgb", VImage::option()
                                                   ->set("embedded", true)
                                                   ->set("intent", VIPS_INTENT_RELATIVE)
                                                   ->set("depth", 8));
        } catch (const VError&) {
            vips_error_clear(); // a profile that does not fit the pixels: ignore it
        }
    }
    if (image.interpretation() == VIPS_INTERPRETATION_CMYK) {
        return image.icc_transform("srgb", VImage::option()
                                               ->set("input_profile", "cmyk")
                                               ->set("intent", VIPS_INTENT_RELATIVE)
                                               ->set("depth", 8));
    }
    image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    return image.format() == VIPS_FORMAT_UCHAR ? image : image.cast(VIPS_FORMAT_UCHAR);
}

// The decoded pixels as 8-bit sRGB with their alpha, if any, scaled to 8 bits alongside. The
// alpha is split off first: a profile transform to 8 bits would leave a 16-bit alpha unscaled.
VImage toSrgb(const VImage& image) {
    if (!image.has_alpha()) {
        return colourToSrgb(image);
    }
    const int colourBands = image.bands() - 1;
    const VImage colour =
        image.extract_band(0, VImage::option()->set("n", colourBands))
            .copy(VImage::option()->set("interpretation", image.interpretation()));
    const bool sixteenBit = image.format() == VIPS_FORMAT_USHORT ||
                            image.interpretation() == VIPS_INTERPRETATION_RGB16 ||
                            image.interpretation() == VIPS_INTERPRETATION_GREY16;
    const VImage alpha = image.extract_band(colourBands) * (sixteenBit ? 255.0 / 65535.0 : 1.0);
    return VImage::bandjoin({colourToSrgb(colour), (alpha + 0.5).cast(VIPS_FORMAT_UCHAR)});
}

// Exactly three 8-bit bands, as the bitmap holds them.
VImage threeBands(VImage image) {
    if (image.format() != VIPS_FORMAT_UCHAR) {
        image = image.cast(VIPS_FORMAT_UCHAR);
    }
    if (image.bands() == 1) {
        return VImage::bandjoin({image, image, image});
    }
    return image.bands() > 3 ? image.extract_band(0, VImage::option()->set("n", 3)) : image;
}

// An uninitialised bitmap; every byte is written by the caller.
Bitmap blankBitmap(int width, int height) {
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    return {
        width, height, 3, stride,
        std::make_shared_for_overwrite<std::uint8_t[]>(stride * static_cast<std::size_t>(height))};
}

// Where the pixels of an image stored w by h go in its upright bitmap: column
// X = ax * x + bx * y + cx and row Y = ay * x + by * y + cy, for the orientation tag.
struct PixelMap {
    int ax, bx, cx, ay, by, cy;

    static PixelMap forOrientation(int orientation, int w, int h) {
        switch (orientation) {
        case 2:
            return {-1, 0, w - 1, 0, 1, 0};
        case 3:
            return {-1, 0, w - 1, 0, -1, h - 1};
        case 4:
            return {1, 0, 0, 0, -1, h - 1};
        case 5:
            return {0, 1, 0, 1, 0, 0};
        case 6:
            return {0, -1, h - 1, 1, 0, 0};
        case 7:
            return {0, -1, h - 1, -1, 0, w - 1};
        case 8:
            return {0, 1, 0, -1, 0, w - 1};
        default:
            return {1, 0, 0, 0, 1, 0};
        }
    }
};

// Receives the finished pipeline's pixels strip by strip, in order, on libvips' write thread,
// and puts each pixel where the orientation says. Turning thus overlaps decoding, and no
// second full-size buffer is needed.
struct UprightWriter {
    Bitmap bitmap;
    std::ptrdiff_t stepX = 0; // destination bytes per source column
    std::ptrdiff_t stepY = 0; // destination bytes per source row
    std::uint8_t* origin = nullptr;

    UprightWriter(int w, int h, int orientation) {
        const bool turned = orientation >= 5 && orientation <= 8;
        bitmap = blankBitmap(turned ? h : w, turned ? w : h);
        const PixelMap map = PixelMap::forOrientation(orientation, w, h);
        const std::ptrdiff_t W = bitmap.width;
        stepX = (map.ay * W + map.ax) * 3;
        stepY = (map.by * W + map.bx) * 3;
        origin = bitmap.pixels.get() + (map.cy * W + map.cx) * 3;
    }

    static int write(VipsRegion* region, VipsRect* area, void* self) {
        static_cast<UprightWriter*>(self)->put(region, *area);
        return 0;
    }

    void put(VipsRegion* region, const VipsRect& area) {
        // Column blocks keep the scattered destination rows of a turned strip in cache.
        constexpr int block = 64;
        for (int bx = area.left; bx < area.left + area.width; bx += block) {
            const int endX = std::min(bx + block, area.left + area.width);
            for (int y = area.top; y < area.top + area.height; ++y) {
                const auto* s =
                    reinterpret_cast<const std::uint8_t*>(VIPS_REGION_ADDR(region, bx, y));
                std::uint8_t* d = origin + y * stepY + bx * stepX;
                for (int x = bx; x < endX; ++x, s += 3, d += stepX) {
                    d[0] = s[0];
                    d[1] = s[1];
                    d[2] = s[2];
                }
            }
        }
    }
};

// The largest JPEG decode-time reduction that still leaves each side at least as long as its
// target. The short side counts too: on a very long, thin photo a reduction by the long side
// alone would leave the short side less than a pixel, which the decoder cannot make.
int jpegShrinkFor(int longSide, int shortSide, int targetLong, int targetShort) {
    for (const int shrink : {8, 4, 2}) {
        if (static_cast<double>(longSide) / shrink >= targetLong &&
            static_cast<double>(shortSide) / shrink >= std::max(1, targetShort)) {
            return shrink;
        }
    }
    return 1;
}

// Runs the pipeline and returns its pixels upright.
Bitmap uprightBitmap(const VImage& image, int orientation) {
    UprightWriter writer(image.width(), image.height(), orientation);
    if (vips_sink_disc(image.get_image(), &UprightWriter::write, &writer) != 0) {
        throw VError();
    }
    return std::move(writer.bitmap);
}

} // namespace

Bitmap preview(const PhotoBytes& photo, Decoder decoder, int orientation, int maxPixels) {
    // Target size in stored orientation: the long side at most maxPixels, the short side
    // from the photo's own proportions (not from a decode-time reduction's rounding).
    const VImage stored = open(photo, decoder, VIPS_ACCESS_SEQUENTIAL);
    const int w = stored.width();
    const int h = stored.height();
    const int longSide = std::max(w, h);
    const int targetLong = std::min(longSide, maxPixels);
    const auto shortFor = [&](int side) {
        return std::max(
            1, static_cast<int>(std::lround(static_cast<double>(side) * targetLong / longSide)));
    };
    const int targetW = w >= h ? targetLong : shortFor(w);
    const int targetH = w >= h ? shortFor(h) : targetLong;

    const int shrink =
        decoder == Decoder::jpeg
            ? jpegShrinkFor(longSide, std::min(w, h), targetLong, std::min(targetW, targetH))
            : 1;
    // The image opened first decodes as it is; only a reduced JPEG decode needs a new one.
    VImage image = inDeclaredColour(
        shrink > 1 ? open(photo, decoder, VIPS_ACCESS_SEQUENTIAL, shrink) : stored, photo, decoder);

    // Transparency is flattened onto white as in a stamped copy; that needs sRGB first.
    const bool alpha = image.has_alpha();
    if (alpha) {
        image = toSrgb(image).flatten(
            VImage::option()->set("background", std::vector<double>{255, 255, 255}));
    }
    if (image.width() != targetW || image.height() != targetH) {
        image = image.resize(static_cast<double>(targetW) / image.width(),
                             VImage::option()
                                 ->set("vscale", static_cast<double>(targetH) / image.height())
                                 ->set("kernel", VIPS_KERNEL_LANCZOS3));
        // A large reduction goes through whole-number shrinking first, whose rounding can
        // leave a pixel more or less; the edge pixel is repeated or dropped.
        if (image.width() != targetW || image.height() != targetH) {
            image = image.embed(0, 0, targetW, targetH,
                                VImage::option()->set("extend", VIPS_EXTEND_COPY));
        }
    }
    if (!alpha) {
        image = toSrgb(image); // on the reduced image: far fewer pixels to convert
    }
    return uprightBitmap(threeBands(image), orientation);
}

} // namespace orvane::codecs
