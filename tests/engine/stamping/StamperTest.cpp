/*
 * Checks the pixels and metadata of copies made by stamping::stamp from JPEG, PNG, TIFF and CMYK
 * sources. The tests cover: orientation turned upright, metadata carried or dropped, the tested
 * sources drawn on an 8-bit sRGB canvas, and PNG colour declarations honoured. They also cover
 * each mark colour mode's blend, unusable placements drawing nothing, automatic colour measured on
 * decoded pixels, and damaged TIFFs refused. Fixtures write the sources; libvips, Exiv2 and the
 * exiftool command read the copies back.
 */
#include "engine/stamping/Stamper.h"
#include "engine/ExportError.h"
#include "engine/codecs/Vips.h"
#include "engine/mark/Mark.h"
#include "engine/photo/PhotoReader.h"

#include "StampingHelpers.h"
#include "support/HostileFixtures.h"
#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <vips/vips8>

namespace fs = std::filesystem;
namespace stamping = orvane::stamping;
using orvane::ExportError;
using orvane::Mark;
using orvane::MarkColor;
using orvane::Placement;
using orvane::test::exifBytes;
using orvane::test::exifText;
using orvane::test::expectNear;
using orvane::test::load;
using orvane::test::markFile;
using orvane::test::metadataOf;
using orvane::test::pixelAt;
using orvane::test::placed;
using orvane::test::Rgb;
using orvane::test::TempDir;
using vips::VImage;

namespace {

// Runs a shell command and returns its standard output, read line by line through a 4096-byte
// buffer. If popen fails the pointer is null, the loop never runs and the result is empty. pclose
// runs when the pointer leaves scope.
std::string run(const std::string& command) {
    std::string output;
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
    std::array<char, 4096> buffer{};
    while (pipe && fgets(buffer.data(), buffer.size(), pipe.get())) {
        output += buffer.data();
    }
    return output;
}

} // namespace

TEST(Stamper, TurnsAJpegUprightAndCarriesItsMetadata) {
    TempDir dir;
    fs::create_directory(dir / "in");
    const auto source = orvane::test::writeRichJpeg(dir / "in" / "portrait.jpg", 300, 200);
    const std::string sourceBytes = orvane::test::fileBytes(source.file);
    auto mark = markFile(dir, orvane::test::rectangleSvg(100, 50));
    const fs::path output = dir / "out" / "nested" / "portrait.jpg";

    // Upright 200 by 300: the mark is 100 by 50 with its centre at (100, 240).
    stamping::stamp({.photo = source.file,
                     .output = output,
                     .placement = placed(0.5, 0.8, 50, 1, MarkColor::black)},
                    *mark);

    EXPECT_EQ(orvane::test::fileBytes(source.file), sourceBytes);
    const VImage copy = load(output);
    ASSERT_EQ(copy.width(), 200);
    ASSERT_EQ(copy.height(), 300);
    EXPECT_EQ(copy.bands(), 3);
    // The stored top-left quarter is red; turned a quarter clockwise it lies top right.
    expectNear(pixelAt(copy, 160, 60), {255, 0, 0}, 8, "red corner, top right");
    expectNear(pixelAt(copy, 40, 60), {128, 128, 128}, 6, "grey, top left");
    expectNear(pixelAt(copy, 40, 280), {128, 128, 128}, 6, "grey, bottom left");
    expectNear(pixelAt(copy, 100, 240), {0, 0, 0}, 6, "mark centre");
    // The mark spans x 50 to 150 and y 215 to 265. So (55, 220) is just inside its corner, while
    // (45, 240) and (100, 210) lie 5 pixels outside.
    expectNear(pixelAt(copy, 55, 220), {0, 0, 0}, 6, "mark near its top-left corner");
    expectNear(pixelAt(copy, 45, 240), {128, 128, 128}, 8, "left of the mark");
    expectNear(pixelAt(copy, 100, 210), {128, 128, 128}, 8, "above the mark");

    // Orientation is reset in both EXIF and XMP, and the pixel dimensions describe the upright
    // copy.
    const auto meta = metadataOf(output);
    EXPECT_EQ(exifText(*meta, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(meta->xmpData()["Xmp.tiff.Orientation"].toString(), "1");
    EXPECT_EQ(exifText(*meta, "Exif.Photo.PixelXDimension"), "200");
    EXPECT_EQ(exifText(*meta, "Exif.Photo.PixelYDimension"), "300");
    const struct {
        const char* key;
        const char* value;
    } carried[] = {
        {"Exif.Image.Make", "Orvane Test"},
        {"Exif.Image.Model", "Bench 1"},
        {"Exif.Image.Artist", "A. Photographer"},
        {"Exif.Photo.DateTimeOriginal", "2024:05:17 08:30:00"},
        {"Exif.GPSInfo.GPSLatitudeRef", "N"},
        {"Exif.GPSInfo.GPSLatitude", "52/1 22/1 1234/100"},
        {"Exif.GPSInfo.GPSLongitude", "4/1 53/1 0/1"},
    };
    for (const auto& c : carried) {
        EXPECT_EQ(exifText(*meta, c.key), c.value) << c.key;
    }
    // The maker note and the private tag must survive as raw bytes, not only as readable text.
    EXPECT_EQ(exifBytes(*meta, Exiv2::ExifKey("Exif.Photo.MakerNote")), source.makerNote);
    EXPECT_EQ(exifBytes(*meta, Exiv2::ExifKey(source.privateTagNumber, "Image")),
              source.privateTag);
    auto& iptc = meta->iptcData();
    EXPECT_EQ(iptc["Iptc.Application2.Caption"].toString(), "Harbour at dawn");
    EXPECT_EQ(iptc["Iptc.Application2.Keywords"].toString(), "boats");
    EXPECT_EQ(iptc["Iptc.Application2.Copyright"].toString(), "(c) A. Photographer");
    EXPECT_EQ(meta->xmpData()["Xmp.xmp.Rating"].toString(), "4");
    EXPECT_EQ(meta->xmpData()["Xmp.dc.title"].toString(), "lang=\"x-default\" Harbour");
    ASSERT_TRUE(meta->iccProfileDefined());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(meta->iccProfile()->pData_),
                          static_cast<std::size_t>(meta->iccProfile()->size_)),
              source.icc);

    // Every orientation field anywhere in the file reads 1 (exiftool lists them all).
    const std::string orientations =
        run("exiftool -a -G1 -n -s -Orientation '" + output.string() + "' 2>&1");
    EXPECT_NE(orientations.find("Orientation"), std::string::npos) << orientations;
    // Each exiftool line reads like Orientation : 1, with the group in front. The value starts two
    // characters past the colon and runs to the end of the line.
    for (std::size_t at = orientations.find(':'); at != std::string::npos;
         at = orientations.find(':', at + 1)) {
        const std::size_t end = orientations.find('\n', at);
        EXPECT_EQ(orientations.substr(at + 2, end - at - 2), "1") << orientations;
    }

    // The thumbnail is the stamped copy, never the old unwatermarked red one.
    const Exiv2::DataBuf thumb = Exiv2::ExifThumbC(meta->exifData()).copy();
    ASSERT_GT(thumb.size_, 0);
    // Decodes the embedded thumbnail. Its portrait shape and the mark near 4/5 of its height show
    // it was rebuilt from the stamped, upright picture.
    const VImage small =
        VImage::new_from_buffer(thumb.pData_, static_cast<size_t>(thumb.size_), "");
    EXPECT_LT(small.width(), small.height());
    expectNear(pixelAt(small, small.width() / 5, small.height() / 5), {128, 128, 128}, 12,
               "thumbnail, top left");
    expectNear(pixelAt(small, small.width() / 2, small.height() * 4 / 5), {0, 0, 0}, 24,
               "thumbnail, mark");
}

// Each source's halves are sampled at x 12 and 52 on row 24. The expected colours say a
// transparent part shows as white, a grey source becomes three equal channels, and CMYK converts
// to about the colour it was written from.
TEST(Stamper, ComposesEverySourceOnAnOpaque8BitRgbCanvas) {
    namespace fx = orvane::test;
    const struct {
        const char* name;
        void (*write)(const fs::path&);
        Rgb left;
        Rgb right;
        double tolerance;
    } cases[] = {
        {"alpha.png",
         [](const fs::path& f) {
             fx::writeHalfTransparent(f, 64, 48, {0, 0, 255}, false);
         },
         {255, 255, 255},
         {0, 0, 255},
         6},
        {"deep.tif",
         [](const fs::path& f) {
             fx::writeHalfTransparent(f, 64, 48, {128, 64, 32}, true);
         },
         {255, 255, 255},
         {128, 64, 32},
         4},
        {"grey.tif",
         [](const fs::path& f) { fx::writeFlat(f, 64, 48, {100}); },
         {100, 100, 100},
         {100, 100, 100},
         3},
        {"cmyk.jpg",
         [](const fs::path& f) {
             fx::writeCmykJpeg(f, 64, 48, {200, 60, 40});
         },
         {200, 60, 40},
         {200, 60, 40},
         14},
    };
    TempDir dir;
    auto mark = markFile(dir, fx::rectangleSvg(10, 10));
    for (const auto& c : cases) {
        const fs::path source = dir / c.name;
        c.write(source);
        const std::string before = fx::fileBytes(source);
        const fs::path output = dir / "out" / (std::string(c.name) + ".jpg");
        // Opacity 0: only the canvas shows.
        stamping::stamp({.photo = source,
                         .output = output,
                         .placement = placed(0.5, 0.5, 10, 0, MarkColor::white)},
                        *mark);

        // Whatever the source's bands, depth or colour space, the copy is 64 by 48 with three
        // 8-bit bands interpreted as sRGB.
        EXPECT_EQ(fx::fileBytes(source), before) << c.name;
        const VImage copy = load(output);
        EXPECT_EQ(copy.width(), 64) << c.name;
        EXPECT_EQ(copy.height(), 48) << c.name;
        EXPECT_EQ(copy.bands(), 3) << c.name;
        EXPECT_EQ(copy.format(), VIPS_FORMAT_UCHAR) << c.name;
        EXPECT_EQ(copy.interpretation(), VIPS_INTERPRETATION_sRGB) << c.name;
        expectNear(pixelAt(copy, 12, 24), c.left, c.tolerance, std::string(c.name) + " left");
        expectNear(pixelAt(copy, 52, 24), c.right, c.tolerance, std::string(c.name) + " right");
    }
    // A CMYK source becomes sRGB: its CMYK profile must not travel with the RGB pixels.
    const auto meta = metadataOf(dir / "out" / "cmyk.jpg.jpg");
    // An ICC header holds its colour-space signature at byte 16. A copy with no profile at all
    // also passes.
    if (meta->iccProfileDefined()) {
        const std::string icc(reinterpret_cast<const char*>(meta->iccProfile()->pData_),
                              static_cast<std::size_t>(meta->iccProfile()->size_));
        EXPECT_EQ(icc.substr(16, 4), "RGB ");
    }
}

// A PNG that declares its colours by gamma and primaries alone is shown as it asks, by the
// copy's pixels themselves (sRGB, no profile) and by its preview alike; a profile or an sRGB
// chunk overrides the declaration, as in every PNG reader.
TEST(Stamper, ShowsAPngInTheColoursItDeclares) {
    namespace fx = orvane::test;
    // Packs a 32-bit value big-endian, as PNG stores chunk integers.
    const auto word = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    const std::string linear = fx::pngChunk("gAMA", word(100000));
    const std::string aboutSrgb = fx::pngChunk("gAMA", word(45455));
    std::string swapped; // sRGB's white and blue, its red and green primaries swapped
    for (const std::uint32_t v : {31270, 32900, 30000, 60000, 64000, 33000, 15000, 6000}) {
        swapped += word(v);
    }
    TempDir dir;
    // 16 bits a sample: libvips writes the PNG, the chunk goes after its header.
    const auto sixteenBit = [&] {
        const fs::path file = dir / "sixteen.png";
        // 128 × 257 is the 16-bit level matching 8-bit 128, since 257 = 65535 / 255.
        fx::writePhoto(
            VImage::black(16, 16, VImage::option()->set("bands", 3))
                .cast(VIPS_FORMAT_USHORT)
                .new_from_image({128 * 257, 128 * 257, 128 * 257})
                .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16)),
            file, {.format = fx::PhotoFormat::png});
        // 33 bytes is the 8-byte signature plus the 25-byte IHDR chunk (length, type, 13 data
        // bytes, CRC), so gAMA lands right after the header.
        return fx::fileBytes(file).insert(33, linear);
    };
    // A linear 128 is 0.502 of full scale. sRGB's curve encodes that as 1.055 × 0.502^(1/2.4) −
    // 0.055 ≈ 0.737, about 188 of 255. An sRGB chunk overrides the linear gAMA and leaves 128, and
    // the swapped primaries turn pure red into pure green.
    const struct {
        const char* name;
        std::string png;
        Rgb expected;
    } cases[] = {
        {"linear", fx::flatPng({128, 128, 128}, linear), {188, 188, 188}},
        {"linear grey with alpha", fx::flatPng({128, 255}, linear), {188, 188, 188}},
        {"linear in 16 bits", sixteenBit(), {188, 188, 188}},
        {"about sRGB", fx::flatPng({128, 128, 128}, aboutSrgb), {128, 128, 128}},
        {"sRGB chunk",
         fx::flatPng({128, 128, 128}, linear + fx::pngChunk("sRGB", std::string(1, '\0'))),
         {128, 128, 128}},
        {"swapped primaries",
         fx::flatPng({255, 0, 0}, aboutSrgb + fx::pngChunk("cHRM", swapped)),
         {0, 255, 0}},
    };
    auto mark = markFile(dir, fx::rectangleSvg(10, 10));
    for (const auto& c : cases) {
        const fs::path source = dir.write(std::string(c.name) + ".png", c.png);
        const fs::path output = dir / (std::string(c.name) + ".jpg");
        stamping::stamp({.photo = source,
                         .output = output,
                         .placement = placed(0.5, 0.5, 10, 0, MarkColor::white)},
                        *mark);
        // The colour is baked into the copy's pixels with no profile attached, and the 16-pixel
        // preview must show the same colour.
        expectNear(pixelAt(load(output), 4, 4), c.expected, 3, c.name);
        EXPECT_FALSE(metadataOf(output)->iccProfileDefined()) << c.name;
        const auto preview = orvane::photo::preview(source, 16);
        ASSERT_TRUE(preview) << c.name;
        // Row 4, pixel 4, at three bytes a pixel.
        const std::uint8_t* p = preview->row(4) + 4 * 3;
        expectNear({double(p[0]), double(p[1]), double(p[2])}, c.expected, 3,
                   std::string(c.name) + " preview");
    }
}

TEST(Stamper, DrawsEachColourModeWithItsBlend) {
    namespace fx = orvane::test;
    TempDir dir;
    fx::writeFlat(dir / "white.png", 200, 200, {255, 255, 255});
    fx::writeFlat(dir / "black.png", 200, 200, {0, 0, 0});
    auto whiteMark = markFile(dir, fx::rectangleSvg(100, 100), "white.svg");
    auto redMark = markFile(dir, fx::rectangleSvg(100, 100, "#ff0000"), "red.svg");
    const struct {
        const char* backdrop;
        Mark* mark;
        MarkColor color;
        double opacity;
        Rgb expected;
    } cases[] = {
        {"white.png", whiteMark.get(), MarkColor::invert, 0.5, {128, 128, 128}},
        {"black.png", whiteMark.get(), MarkColor::invert, 0.5, {128, 128, 128}},
        {"white.png", whiteMark.get(), MarkColor::invert, 1, {0, 0, 0}},
        {"black.png", whiteMark.get(), MarkColor::invert, 1, {255, 255, 255}},
        {"black.png", whiteMark.get(), MarkColor::white, 0.5, {128, 128, 128}},
        {"white.png", whiteMark.get(), MarkColor::black, 0.7, {77, 77, 77}},
        // Not recolourable: its own colours, normally blended, whatever the mode.
        {"white.png", redMark.get(), MarkColor::black, 1, {255, 0, 0}},
        {"black.png", redMark.get(), MarkColor::invert, 1, {255, 0, 0}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case writes its own numbered copy.
        const fs::path output = dir / "out" / (std::to_string(n++) + ".jpg");
        stamping::stamp({.photo = dir / c.backdrop,
                         .output = output,
                         .placement = placed(0.5, 0.5, 50, c.opacity, c.color)},
                        *c.mark);
        const VImage copy = load(output);
        const std::string where = std::string(c.backdrop) + " " +
                                  std::string(orvane::rawValue(c.color)) + " " +
                                  std::to_string(c.opacity);
        expectNear(pixelAt(copy, 100, 100), c.expected, 3, where);
        // Outside the mark the backdrop is untouched.
        const double backdrop = std::string(c.backdrop) == "white.png" ? 255 : 0;
        // (20, 20) lies outside the 100-pixel mark, which spans 50 to 150 around the centre (100,
        // 100).
        expectNear(pixelAt(copy, 20, 20), {backdrop, backdrop, backdrop}, 2, where + " outside");
    }
}

TEST(Stamper, ARecolouredMarkIsRecolouredOnItsStrokesToo) {
    namespace fx = orvane::test;
    TempDir dir;
    fx::writeFlat(dir / "white.png", 200, 200, {255, 255, 255});
    // A white disc inside a white ring drawn as a stroke, 100 pixels wide on the copy: the disc's
    // centre at (100, 100), the ring 10 pixels wide from 32.5 to 42.5 pixels out.
    auto mark = markFile(dir, R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 40">)"
                              R"(<circle cx="20" cy="20" r="8" fill="white"/>)"
                              R"(<circle cx="20" cy="20" r="15" fill="none" stroke="white" )"
                              R"(stroke-width="4"/></svg>)");
    // Over a white backdrop, automatic is expected to draw the same dark mark as black.
    for (const MarkColor color : {MarkColor::black, MarkColor::automatic}) {
        const fs::path output = dir / "out" / (std::string(orvane::rawValue(color)) + ".jpg");
        stamping::stamp({.photo = dir / "white.png",
                         .output = output,
                         .placement = placed(0.5, 0.5, 50, 1, color)},
                        *mark);
        const VImage copy = load(output);
        const std::string name(orvane::rawValue(color));
        // At a scale of 2.5, the disc reaches 20 pixels out. Rows 62 and column 138 lie 38 pixels
        // from the centre, on the ring; row 74 lies 26 out, in the gap between the disc and the
        // ring.
        expectNear(pixelAt(copy, 100, 100), {0, 0, 0}, 8, name + " disc");
        expectNear(pixelAt(copy, 100, 62), {0, 0, 0}, 8, name + " ring above");
        expectNear(pixelAt(copy, 138, 100), {0, 0, 0}, 8, name + " ring right");
        expectNear(pixelAt(copy, 100, 74), {255, 255, 255}, 8, name + " between");
    }
}

// Unusable placements: a NaN position, size or opacity, a centre far beyond the picture, and a
// size of 1e300. Each must leave the centre white, for a PNG and a JPEG source alike.
TEST(Stamper, DrawsNothingForAPlacementOffThePicture) {
    namespace fx = orvane::test;
    TempDir dir;
    fx::writeFlat(dir / "white.png", 100, 100, {255, 255, 255});
    fx::writeFlat(dir / "white.jpg", 100, 100, {255, 255, 255});
    auto mark = markFile(dir, fx::rectangleSvg(100, 100));
    const Placement placements[] = {
        placed(NAN, 0.5, 50, 1, MarkColor::black),   placed(0.5, 0.5, NAN, 1, MarkColor::black),
        placed(5, 5, 50, 1, MarkColor::black),       placed(0.5, 0.5, 1e300, 1, MarkColor::black),
        placed(0.5, 0.5, 50, NAN, MarkColor::black),
    };
    int n = 0;
    for (const char* source : {"white.png", "white.jpg"}) {
        for (const Placement& p : placements) {
            const fs::path output = dir / "out" / (std::to_string(n++) + ".jpg");
            stamping::stamp({.photo = dir / source, .output = output, .placement = p}, *mark);
            expectNear(pixelAt(load(output), 50, 50), {255, 255, 255}, 2, output.string());
        }
    }
}

// Light sources should get a black mark and dark ones a white mark, whether the JPEG copy keeps
// the original or is re-encoded.
TEST(Stamper, AutoColourIsMeasuredOnThePixelsDecodedForTheStamp) {
    namespace fx = orvane::test;
    TempDir dir;
    auto mark = markFile(dir, fx::rectangleSvg(100, 100));
    const Placement automatic = placed(0.5, 0.5, 40, 1, MarkColor::automatic);
    for (const char* name : {"light.jpg", "light.png", "dark.jpg", "dark.png"}) {
        const bool light = name[0] == 'l';
        fx::writeFlat(dir / name, 128, 96,
                      light ? std::vector<double>{235, 235, 235} : std::vector<double>{20, 20, 20});
        for (const auto copies : {orvane::JpegCopies::keepOriginal, orvane::JpegCopies::reencode}) {
            // Both copy modes reuse one output path, and each copy is checked straight after its
            // own stamp.
            const fs::path output = dir / "out" / (std::string(name) + ".jpg");
            stamping::stamp({.photo = dir / name,
                             .output = output,
                             .placement = automatic,
                             .jpegCopies = copies},
                            *mark);
            const Rgb expected = light ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
            expectNear(pixelAt(load(output), 64, 48), expected, 8, name);
        }
    }
}

// Four pixel layouts times eight EXIF orientations make 32 sources, each compared with libvips's
// own autorot of that source.
TEST(Stamper, TurnsEveryOrientationAndChromaLayoutUpright) {
    namespace fx = orvane::test;
    using Chroma = fx::ChromaSubsampling;
    TempDir dir;
    auto mark = markFile(dir, fx::rectangleSvg(10, 10));
    const struct {
        int width, height;
        Chroma chroma;
    } layouts[] = {
        {96, 64, Chroma::none},
        {96, 64, Chroma::horizontal},
        {96, 64, Chroma::both},
        {97, 63, Chroma::horizontal}, // odd sides: padding and the last samples repeated
    };
    for (const auto& layout : layouts) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            const std::string name = std::to_string(layout.width) + "x" +
                                     std::to_string(layout.height) + "-" +
                                     std::to_string(static_cast<int>(layout.chroma)) + "-o" +
                                     std::to_string(orientation);
            const fs::path source = dir / (name + ".jpg");
            fx::writePhoto(fx::cornerBlocks(layout.width, layout.height, 16), source,
                           {.orientation = orientation, .quality = 95, .chroma = layout.chroma});
            const fs::path output = dir / "out" / (name + ".jpg");
            stamping::stamp({.photo = source,
                             .output = output,
                             .placement = placed(0.5, 0.5, 10, 0, MarkColor::white)},
                            *mark);

            const VImage expected = load(source).autorot();
            const VImage copy = load(output);
            ASSERT_EQ(copy.width(), expected.width()) << name;
            ASSERT_EQ(copy.height(), expected.height()) << name;
            const int w = copy.width();
            const int h = copy.height();
            // Samples 6 pixels in from each corner, inside the 16-pixel corner blocks, plus the
            // centre. The mean absolute difference over the whole picture must also stay under 3.
            const int corners[][2] = {
                {6, 6}, {w - 7, 6}, {6, h - 7}, {w - 7, h - 7}, {w / 2, h / 2}};
            for (const auto& c : corners) {
                const Rgb e = pixelAt(expected, c[0], c[1]);
                expectNear(pixelAt(copy, c[0], c[1]), e, 12,
                           name + " at " + std::to_string(c[0]) + "," + std::to_string(c[1]));
            }
            EXPECT_LT((copy - expected).abs().avg(), 3) << name;
        }
    }
}

// The scanner's descriptive EXIF tags pass to the JPEG copy. The TIFF's storage tags (dimensions,
// strips, compression and the like) must not, since they describe the source's layout rather than
// the copy's.
TEST(Stamper, KeepsTheDescriptiveTagsOfATiffButNotItsLayout) {
    namespace fx = orvane::test;
    TempDir dir;
    const fs::path source = dir / "scan.tif";
    fx::writePhoto(fx::solid(60, 40, {90, 120, 150}), source,
                   {.format = fx::PhotoFormat::tiff,
                    .exif = {{"Exif.Image.Make", "Scanner Co"},
                             {"Exif.Image.Artist", "A. Archivist"},
                             {"Exif.Image.ImageDescription", "Harbour, 1952"}}});
    const std::string before = fx::fileBytes(source);
    auto mark = markFile(dir, fx::rectangleSvg(10, 10));

    stamping::stamp({.photo = source,
                     .output = dir / "scan.jpg",
                     .placement = placed(0.5, 0.5, 20, 1, MarkColor::black)},
                    *mark);

    EXPECT_EQ(fx::fileBytes(source), before);
    const auto meta = metadataOf(dir / "scan.jpg");
    EXPECT_EQ(exifText(*meta, "Exif.Image.Make"), "Scanner Co");
    EXPECT_EQ(exifText(*meta, "Exif.Image.Artist"), "A. Archivist");
    EXPECT_EQ(exifText(*meta, "Exif.Image.ImageDescription"), "Harbour, 1952");
    EXPECT_EQ(exifText(*meta, "Exif.Image.Orientation"), "1");
    for (const char* layout :
         {"Exif.Image.ImageWidth", "Exif.Image.ImageLength", "Exif.Image.BitsPerSample",
          "Exif.Image.Compression", "Exif.Image.PhotometricInterpretation",
          "Exif.Image.StripOffsets", "Exif.Image.SamplesPerPixel", "Exif.Image.RowsPerStrip",
          "Exif.Image.StripByteCounts", "Exif.Image.PlanarConfiguration"}) {
        EXPECT_EQ(exifText(*meta, layout), "(missing)") << layout;
    }
    const VImage copy = load(dir / "scan.jpg");
    expectNear(pixelAt(copy, 5, 5), {90, 120, 150}, 4, "scan");
}

// An upright TIFF is read strip by strip while its copy is encoded; a damaged one must still be
// reported as unreadable, with nothing written, like a turned one read whole first.
TEST(Stamper, ATiffWithDamagedStripsIsReportedUnreadableAndLeavesNoCopy) {
    namespace fx = orvane::test;
    TempDir dir;
    auto mark = markFile(dir, fx::rectangleSvg(10, 10));
    for (const int orientation : {1, 6}) {
        SCOPED_TRACE(orientation);
        const fs::path source = dir / ("scan-" + std::to_string(orientation) + ".tif");
        VImage pixels = fx::photoLike(96, 400, 3).copy();
        pixels.set(VIPS_META_ORIENTATION, orientation);
        pixels.tiffsave(source.c_str(),
                        VImage::option()
                            ->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE)
                            ->set("predictor", VIPS_FOREIGN_TIFF_PREDICTOR_NONE));
        // Strips in the middle of the file overwritten; the directory at its end is intact.
        std::string bytes = fx::fileBytes(source);
        // Each source is 96 by 400, deflate-compressed without a predictor. The 20000-byte minimum
        // keeps the 4000 overwritten bytes well before the directory at the file's end.
        ASSERT_GT(bytes.size(), 20000u);
        std::fill(bytes.begin() + static_cast<long>(bytes.size() / 2),
                  bytes.begin() + static_cast<long>(bytes.size() / 2 + 4000), '\x5a');
        std::ofstream(source, std::ios::binary | std::ios::trunc) << bytes;
        const fs::path output = dir / "out" / (source.stem().string() + ".jpg");
        // A mark at the top reads its pixels first; a transparent one reads none before the copy
        // is encoded.
        for (const double opacity : {1.0, 0.0}) {
            try {
                stamping::stamp({.photo = source,
                                 .output = output,
                                 .placement = placed(0.5, 0.1, 20, opacity, MarkColor::black)},
                                *mark);
                ADD_FAILURE() << "a damaged TIFF was stamped, opacity " << opacity;
            } catch (const ExportError& error) {
                EXPECT_EQ(error.kind(), ExportError::Kind::cannotRead) << opacity;
            }
            // Whether the failure comes before or during encoding, no output file is left.
            EXPECT_FALSE(fs::exists(output));
        }
    }
}
