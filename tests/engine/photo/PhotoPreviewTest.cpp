/*
 * Tests the photo reader. Files written by the fixtures in JPEG, PNG, TIFF and HEIC are decoded by
 * photo::preview into a three-channel 8-bit bitmap. That bitmap must be upright, fitted within a
 * maximum long side, converted to sRGB and flattened onto white, and uprightSize and
 * uprightTransform must agree with it. Each test writes its files into a TempDir and previews
 * them. It then samples pixels with pixelAt, compares them under a tolerance with near, and prints
 * them with show on failure.
 */
#include "engine/codecs/Vips.h"
#include "engine/photo/PhotoReader.h"

#include "support/PhotoFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>

namespace photo = orvane::photo;
namespace fs = std::filesystem;
using orvane::Bitmap;
using orvane::Size;
using orvane::test::PhotoFormat;
using orvane::test::PhotoOptions;
using orvane::test::TempDir;
using vips::VImage;

namespace {

using Rgb = std::array<int, 3>;

// Reads three bytes per pixel from the row that row(y) returns, so it fits only the three-channel
// bitmaps that preview returns.
Rgb pixelAt(const Bitmap& image, int x, int y) {
    const std::uint8_t* p = image.row(y) + static_cast<std::size_t>(x) * 3;
    return {p[0], p[1], p[2]};
}

// True when no channel differs by more than tolerance; a difference equal to it passes.
bool near(const Rgb& a, const Rgb& b, int tolerance) {
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > tolerance) {
            return false;
        }
    }
    return true;
}

std::string show(const Rgb& c) {
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) +
           ")";
}

// JPEG, and any value outside the listed cases, leaves the switch and gets .jpg.
const char* extensionFor(PhotoFormat format) {
    switch (format) {
    case PhotoFormat::png:
        return ".png";
    case PhotoFormat::tiff:
        return ".tif";
    case PhotoFormat::heic:
        return ".heic";
    case PhotoFormat::jpeg:
        break;
    }
    return ".jpg";
}

// A 3-band image of one value per band, in the given pixel format and interpretation.
VImage flat(int width, int height, const std::vector<double>& values, VipsBandFormat format,
            VipsInterpretation interpretation) {
    // black makes a zero image with one band per value, cast sets the sample format, and
    // new_from_image fills every pixel with the constant values. copy then sets the interpretation
    // so a writer stores the image as, for example, 16-bit RGB or greyscale.
    return VImage::black(width, height, VImage::option()->set("bands", int(values.size())))
        .cast(format)
        .new_from_image(values)
        .copy(VImage::option()->set("interpretation", interpretation));
}

} // namespace

// Each file holds coloured blocks in its four corners, and after preview each block must sit where
// uprightTransform maps its stored position. Orientations 0 and 9 lie outside 1 to 8 and are
// expected as stored.
TEST(PhotoPreview, IsUprightForEveryOrientation) {
    TempDir dir;
    const struct {
        PhotoFormat format;
        int orientation;
    } cases[] = {
        {PhotoFormat::jpeg, 0},
        {PhotoFormat::jpeg, 1},
        {PhotoFormat::jpeg, 2},
        {PhotoFormat::jpeg, 3},
        {PhotoFormat::jpeg, 4},
        {PhotoFormat::jpeg, 5},
        {PhotoFormat::jpeg, 6},
        {PhotoFormat::jpeg, 7},
        {PhotoFormat::jpeg, 8},
        {PhotoFormat::jpeg, 9},
        {PhotoFormat::tiff, 6},
        {PhotoFormat::tiff, 7},
        // HEIC turns by its own boxes; its EXIF tag, written too, must not turn it again.
        {PhotoFormat::heic, 1},
        {PhotoFormat::heic, 3},
        {PhotoFormat::heic, 5},
        {PhotoFormat::heic, 6},
        {PhotoFormat::heic, 8},
    };
    const int width = 96, height = 64, block = 16;
    for (const auto& c : cases) {
        const std::string name = "o" + std::to_string(c.orientation) + extensionFor(c.format);
        const auto file = dir / name;
        orvane::test::writePhoto(orvane::test::cornerBlocks(width, height, block), file,
                                 {.format = c.format, .orientation = c.orientation, .quality = 95});
        // Orientations 5 to 8 swap the sides, so 96 by 64 stored at orientation 6 is 64 by 96
        // upright; at 1000 pixels neither side is reduced.
        const bool turned = c.orientation >= 5 && c.orientation <= 8;
        const Size upright = turned ? Size{height, width} : Size{width, height};

        const auto image = photo::preview(file, 1000);
        ASSERT_TRUE(image) << name;
        ASSERT_EQ(image->channels, 3) << name;
        EXPECT_EQ((Size{double(image->width), double(image->height)}), upright) << name;
        EXPECT_EQ(photo::uprightSize(file), upright) << name;

        const auto transform = photo::uprightTransform(c.orientation, upright);
        const double half = block / 2.0;
        // Centres of the 16-pixel corner blocks in stored coordinates, in the order of
        // cornerColours: top left, top right, bottom left, bottom right.
        const orvane::AffineTransform::Point centres[4] = {{half, half},
                                                           {width - half, half},
                                                           {half, height - half},
                                                           {width - half, height - half}};
        for (std::size_t i = 0; i < 4; ++i) {
            const auto at = transform.map(centres[i]);
            // The mapped centre is truncated to a pixel eight pixels inside its block and may
            // differ by up to 24 per channel, allowing for compression.
            const Rgb seen = pixelAt(*image, int(at.x), int(at.y));
            EXPECT_TRUE(near(seen, orvane::test::cornerColours[i], 24))
                << name << " corner " << i << " shows " << show(seen);
        }
    }
}

TEST(PhotoPreview, FitsTheLongSideKeepingProportions) {
    TempDir dir;
    const struct {
        int width, height;
        PhotoFormat format;
        int orientation;
        int maxPixels;
        int expectedWidth, expectedHeight;
    } cases[] = {
        {600, 400, PhotoFormat::jpeg, 1, 300, 300, 200},
        {600, 400, PhotoFormat::jpeg, 6, 300, 200, 300},
        {601, 401, PhotoFormat::jpeg, 1, 300, 300, 200},
        {640, 480, PhotoFormat::jpeg, 1, 80, 80, 60}, // decoded at an eighth, nothing left
        {640, 480, PhotoFormat::jpeg, 8, 77, 58, 77}, // decoded at an eighth, then reduced
        {60, 40, PhotoFormat::jpeg, 1, 3000, 60, 40}, // never enlarged
        {400, 600, PhotoFormat::png, 1, 300, 200, 300},
        {900, 300, PhotoFormat::tiff, 1, 100, 100, 33},
        {2001, 1333, PhotoFormat::png, 1, 97, 97, 65}, // a large reduction of a full decode
        {300, 200, PhotoFormat::heic, 1, 100, 100, 67},
        {6000, 4000, PhotoFormat::jpeg, 6, 3000, 2000, 3000}, // a camera-sized portrait
    };
    for (const auto& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + "-" +
                                 std::to_string(c.orientation) + extensionFor(c.format);
        const auto file = dir / name;
        orvane::test::writePhoto(
            orvane::test::cornerBlocks(c.width, c.height, std::min(c.width, c.height) / 4), file,
            {.format = c.format, .orientation = c.orientation});
        const auto image = photo::preview(file, c.maxPixels);
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->width, c.expectedWidth) << name;
        EXPECT_EQ(image->height, c.expectedHeight) << name;
        EXPECT_EQ(image->stride, std::size_t(image->width) * 3) << name;
        const Rgb middle = pixelAt(*image, image->width / 2, image->height / 2);
        EXPECT_TRUE(near(middle, {128, 128, 128}, 6)) << name << " " << show(middle);
    }
}

TEST(PhotoPreview, ConvertsColourToSrgb) {
    orvane::ensureVipsStarted();
    TempDir dir;
    const std::string adobe = orvane::test::adobeRgbProfile();
    const VImage cmyk = orvane::test::solid(32, 32, {200, 40, 40})
                            .icc_transform("cmyk", VImage::option()->set("input_profile", "srgb"));
    VImage bareCmyk = cmyk.copy();
    // With the ICC metadata removed, the CMYK file carries no profile and must still preview near
    // the same colour.
    bareCmyk.remove(VIPS_META_ICC_NAME);
    // Pixels that carry the sRGB profile, which the file then embeds.
    const VImage tagged =
        orvane::test::solid(32, 32, {30, 160, 220})
            .icc_transform("srgb", VImage::option()->set("input_profile", "srgb"));

    const struct {
        const char* name;
        VImage pixels;
        PhotoOptions options;
        Rgb expected;
        int tolerance;
    } cases[] = {
        // Adobe RGB's red primary is sRGB's; its wider green pulls this red's sRGB value up.
        {"adobe.jpg",
         orvane::test::solid(32, 32, {200, 60, 40}),
         {.iccProfile = adobe},
         {232, 57, 34},
         5},
        {"adobe-grey.png",
         orvane::test::solid(32, 32, {128, 128, 128}),
         {.format = PhotoFormat::png, .iccProfile = adobe},
         {129, 129, 129},
         3},
        {"srgb.jpg", tagged, {}, {30, 160, 220}, 4},
        {"cmyk.jpg", cmyk, {}, {200, 40, 40}, 14},
        {"cmyk-without-profile.jpg", bareCmyk, {}, {200, 40, 40}, 14},
        {"cmyk.tif", cmyk, {.format = PhotoFormat::tiff}, {200, 40, 40}, 14},
        {"sixteen.tif",
         flat(32, 32, {40000, 20000, 10000}, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_RGB16),
         {.format = PhotoFormat::tiff},
         {156, 78, 39},
         2},
        {"sixteen-adobe.png",
         flat(32, 32, {200 * 257, 60 * 257, 40 * 257}, VIPS_FORMAT_USHORT,
              VIPS_INTERPRETATION_RGB16),
         {.format = PhotoFormat::png, .iccProfile = adobe},
         {232, 57, 34},
         5},
        {"grey.tif",
         flat(32, 32, {90}, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_B_W),
         {.format = PhotoFormat::tiff},
         {90, 90, 90},
         2},
        {"grey.jpg",
         flat(32, 32, {90}, VIPS_FORMAT_UCHAR, VIPS_INTERPRETATION_B_W),
         {},
         {90, 90, 90},
         3},
        {"grey16.png",
         flat(32, 32, {50000}, VIPS_FORMAT_USHORT, VIPS_INTERPRETATION_GREY16),
         {.format = PhotoFormat::png},
         {195, 195, 195},
         2},
        {"plain.heic",
         orvane::test::solid(64, 64, {30, 160, 220}),
         {.format = PhotoFormat::heic, .quality = 95},
         {30, 160, 220},
         8},
    };
    for (const auto& c : cases) {
        const auto file = dir / c.name;
        orvane::test::writePhoto(c.pixels, file, c.options);
        const auto image = photo::preview(file, 16);
        ASSERT_TRUE(image) << c.name;
        ASSERT_EQ(image->channels, 3) << c.name;
        EXPECT_EQ(image->width, 16) << c.name;
        const Rgb seen = pixelAt(*image, 8, 8);
        EXPECT_TRUE(near(seen, c.expected, c.tolerance))
            << c.name << " shows " << show(seen) << ", expected " << show(c.expected);
    }
}

TEST(PhotoPreview, FlattensTransparencyOntoWhite) {
    orvane::ensureVipsStarted();
    TempDir dir;
    const std::string adobe = orvane::test::adobeRgbProfile();
    // Three stripes: transparent black, opaque blue, red at half opacity.
    const auto stripes = [](double scale, bool grey) {
        const double max = 255 * scale;
        const std::vector<std::vector<double>> colours =
            grey ? std::vector<std::vector<double>>{{0, 0}, {60 * scale, max}, {0, 128 * scale}}
                 : std::vector<std::vector<double>>{{0, 0, 0, 0},
                                                    {30 * scale, 60 * scale, 220 * scale, max},
                                                    {max, 0, 0, 128 * scale}};
        std::vector<VImage> parts;
        for (const auto& colour : colours) {
            parts.push_back(
                VImage::black(30, 30, VImage::option()->set("bands", int(colour.size())))
                    .cast(scale > 1 ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR)
                    .new_from_image(colour));
        }
        const VipsInterpretation interpretation =
            grey ? (scale > 1 ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W)
                 : (scale > 1 ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB);
        // arrayjoin lays the parts out in one row; the cast and interpretation make writers store
        // 8-bit sRGB, 16-bit RGB, or the grey equivalents with alpha.
        return VImage::arrayjoin(parts)
            .cast(scale > 1 ? VIPS_FORMAT_USHORT : VIPS_FORMAT_UCHAR)
            .copy(VImage::option()->set("interpretation", interpretation));
    };
    const struct {
        const char* name;
        VImage pixels;
        PhotoFormat format;
        Rgb opaque, half;
        std::string profile = {};
    } cases[] = {
        {"rgba.png", stripes(1, false), PhotoFormat::png, {30, 60, 220}, {255, 127, 127}},
        {"rgba16.png", stripes(257, false), PhotoFormat::png, {30, 60, 220}, {255, 127, 127}},
        {"rgba.tif", stripes(1, false), PhotoFormat::tiff, {30, 60, 220}, {255, 127, 127}},
        // Colour through the profile, alpha scaled on its own.
        {"rgba16-adobe.tif",
         stripes(257, false),
         PhotoFormat::tiff,
         {0, 57, 225},
         {255, 127, 127},
         adobe},
        {"grey-alpha.png", stripes(1, true), PhotoFormat::png, {60, 60, 60}, {127, 127, 127}},
    };
    // In the profiled case, the opaque blue passes through the profile to {0, 57, 225}, while the
    // half-red stripe must match the files without a profile.
    for (const auto& c : cases) {
        const auto file = dir / c.name;
        orvane::test::writePhoto(c.pixels, file, {.format = c.format, .iccProfile = c.profile});
        // At 90 the stripes are previewed as stored; at 45 they are halved after flattening, and
        // each stripe must come out the same at half size.
        for (const int maxPixels : {90, 45}) { // as stored, and reduced after flattening
            const auto image = photo::preview(file, maxPixels);
            ASSERT_TRUE(image) << c.name;
            // Samples the middle of each stripe: at width 45 a stripe is 15 wide, so x is 7, 22
            // and 37.
            const int y = image->height / 2;
            const int stripe = image->width / 3;
            const Rgb seen[3] = {pixelAt(*image, stripe / 2, y), pixelAt(*image, stripe * 3 / 2, y),
                                 pixelAt(*image, stripe * 5 / 2, y)};
            EXPECT_TRUE(near(seen[0], {255, 255, 255}, 2)) << c.name << " " << show(seen[0]);
            EXPECT_TRUE(near(seen[1], c.opaque, 3)) << c.name << " " << show(seen[1]);
            // Red at alpha 128 over white keeps red at 255 and gives 255 × (1 − 128/255) = 127 in
            // green and blue; grey 0 at that alpha also gives 127.
            EXPECT_TRUE(near(seen[2], c.half, 3)) << c.name << " " << show(seen[2]);
        }
    }
}
