/*
 * Stamps HEIC sources made by the fixture writers and reads the copies back with libvips and the
 * metadata helpers. The tests check that a HEIC copy stays HEIC and keeps the source's size,
 * pixels, EXIF, XMP, ICC profile and colour coding. They also check that a rotation stored in the
 * container is applied once, with the copy's orientation tag reset to 1.
 */
#include "engine/PhotoBytes.h"
#include "engine/codecs/heif/Reading.h"
#include "engine/stamping/Stamper.h"

#include "StampingHelpers.h"
#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <array>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;
namespace stamping = orvane::stamping;
using orvane::HeicCoding;
using orvane::heicCodingOf;
using orvane::MarkColor;
using orvane::test::exifText;
using orvane::test::expectNear;
using orvane::test::load;
using orvane::test::markFile;
using orvane::test::metadataOf;
using orvane::test::pixelAt;
using orvane::test::placed;
using orvane::test::TempDir;
using vips::VImage;

TEST(Stamper, WritesHeicWithoutTurningItsPixelsTwice) {
    namespace fx = orvane::test;
    TempDir dir;
    const fs::path source = dir / "phone.HEIC";
    fx::writeHeic(source, 256, 192);
    const std::string before = fx::fileBytes(source);
    auto mark = markFile(dir, fx::rectangleSvg(100, 100));
    const fs::path output = dir / "out" / "phone.HEIC";

    // A black square of 48 pixels centred at (192, 96) in the white right half.
    stamping::stamp({.photo = source,
                     .output = output,
                     .placement = placed(0.75, 0.5, 25, 1, MarkColor::black)},
                    *mark);

    // The source file is left byte for byte as it was.
    EXPECT_EQ(fx::fileBytes(source), before);
    const VImage copy = load(output);
    // The copy is read by libvips's HEIF loader, so the output is HEIF like its source.
    EXPECT_EQ(copy.get_string("vips-loader"), std::string("heifload"));
    ASSERT_EQ(copy.width(), 256);
    ASSERT_EQ(copy.height(), 192);
    // Tolerances of 6 to 8 levels absorb lossy HEIC coding; the left half is expected near (200,
    // 60, 40) and the right half white.
    expectNear(pixelAt(copy, 40, 40), {200, 60, 40}, 8, "left half");
    expectNear(pixelAt(copy, 150, 20), {255, 255, 255}, 6, "right half");
    expectNear(pixelAt(copy, 192, 96), {0, 0, 0}, 6, "mark");
    const auto meta = metadataOf(output);
    EXPECT_EQ(exifText(*meta, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(exifText(*meta, "Exif.Image.Make"), "Orvane Test");
    EXPECT_EQ(exifText(*meta, "Exif.Photo.DateTimeOriginal"), "2024:06:01 12:00:00");
    EXPECT_EQ(meta->xmpData()["Xmp.xmp.Rating"].toString(), "5");
    // Reads an image's ICC profile blob into a string, so two profiles compare byte for byte.
    const auto iccOf = [](const VImage& image) {
        size_t length = 0;
        const void* icc = image.get_blob("icc-profile-data", &length);
        return std::string(static_cast<const char*>(icc), length);
    };
    // The profile must exist on the copy before it is compared with the source's.
    ASSERT_NE(copy.get_typeof("icc-profile-data"), 0);
    EXPECT_EQ(iccOf(copy), iccOf(load(source)));
}

TEST(Stamper, AHeicCopyKeepsHowItsSourceCodesItsColours) {
    // The copy's RGB values are the source's, so the source's primaries and transfer describe
    // them still: BT.709 with sRGB's curve, BT.2020 with PQ, P3 with HLG.
    TempDir dir;
    auto mark = markFile(dir, orvane::test::rectangleSvg(100, 100));
    // Each coding is first confirmed in the written source. A file whose coding cannot be read
    // becomes a default HeicCoding and so fails the match.
    for (const HeicCoding coding : {HeicCoding{1, 13}, HeicCoding{9, 16}, HeicCoding{12, 18}}) {
        const std::string name = std::to_string(coding.primaries) + ".heic";
        orvane::test::writeHeic(dir / name, 64, 48, coding);
        ASSERT_EQ(heicCodingOf(orvane::PhotoBytes::map(dir / name).value()).value_or(HeicCoding{}),
                  coding);
        stamping::stamp({.photo = dir / name,
                         .output = dir / "out" / name,
                         .placement = placed(0.5, 0.5, 25, 1, MarkColor::black)},
                        *mark);
        EXPECT_EQ(heicCodingOf(orvane::PhotoBytes::map(dir / "out" / name).value())
                      .value_or(HeicCoding{}),
                  coding)
            << name;
    }
}

TEST(Stamper, TakesAHeicRotationFromItsContainerOnce) {
    namespace fx = orvane::test;
    TempDir dir;
    const fs::path source = dir / "turned.heic";
    // Stored 160 by 96 pixels with EXIF orientation 6, so the upright picture is 96 by 160.
    fx::writePhoto(fx::cornerBlocks(160, 96, 24), source,
                   {.format = fx::PhotoFormat::heic, .orientation = 6, .quality = 90});
    auto mark = markFile(dir, fx::rectangleSvg(10, 10));
    const fs::path output = dir / "out" / "turned.heic";

    // Opacity 0 leaves only the turned picture to compare.
    stamping::stamp(
        {.photo = source, .output = output, .placement = placed(0.5, 0.5, 10, 0, MarkColor::white)},
        *mark);

    const VImage shown = load(source); // the reader applies the container's rotation
    const VImage copy = load(output);
    ASSERT_EQ(copy.width(), 96);
    ASSERT_EQ(copy.height(), 160);
    ASSERT_EQ(shown.width(), 96);
    // Samples sit 12 pixels in from each corner. A copy turned twice, or not at all, would put
    // different corner blocks there.
    for (const auto& c :
         {std::array{12, 12}, std::array{84, 12}, std::array{12, 148}, std::array{84, 148}}) {
        expectNear(pixelAt(copy, c[0], c[1]), pixelAt(shown, c[0], c[1]), 12,
                   "corner " + std::to_string(c[0]) + "," + std::to_string(c[1]));
    }
    const auto meta = metadataOf(output);
    EXPECT_EQ(exifText(*meta, "Exif.Image.Orientation"), "1");
}
