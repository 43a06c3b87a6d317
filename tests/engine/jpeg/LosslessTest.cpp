// JPEG copies that keep the photo's own compressed data outside the mark: checked against the
// library's own lossless transform of the photo, and against a copy encoded afresh.
#include "engine/PlacementGeometry.h"
#include "engine/mark/Mark.h"
#include "engine/stamping/Stamper.h"

#include "support/PhotoFixtures.h"
#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vips/vips8>

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using vips::VImage;

// Holds the decoded samples of one image, stored row by row and interleaved per pixel, with bands
// samples to each pixel.
struct Pixels {
    int width = 0;
    int height = 0;
    int bands = 0;
    std::vector<std::uint8_t> data;

    // Returns sample b of pixel x,y. The index is worked out in size_t so that large images do not
    // overflow int.
    int at(int x, int y, int b) const {
        return data[(static_cast<std::size_t>(y) * width + x) * bands + b];
    }
};

// Decodes a file with libvips and copies its raw samples out. write_to_memory returns a buffer the
// caller must release with g_free, which the unique_ptr does when the function returns.
Pixels decoded(const fs::path& file) {
    const VImage image = VImage::new_from_file(file.c_str());
    Pixels p{image.width(), image.height(), image.bands(), {}};
    std::size_t size = 0;
    std::unique_ptr<std::uint8_t, decltype(&g_free)> memory(
        static_cast<std::uint8_t*>(image.write_to_memory(&size)), &g_free);
    p.data.assign(memory.get(), memory.get() + size);
    return p;
}

// The photo turned upright by the library's own lossless transform, as the reference.
fs::path turnedByTheLibrary(const fs::path& photo, int orientation) {
    // Indexed by EXIF orientation 1 to 8, with index 0 unused. Orientation 1 is already upright
    // and needs no transform; each other entry is the jpegtran option that turns that orientation
    // upright.
    const char* turns[] = {
        "",           "",           "-flip horizontal", "-rotate 180", "-flip vertical",
        "-transpose", "-rotate 90", "-transverse",      "-rotate 270"};
    const fs::path out = photo.string() + ".reference.jpg";
    // -perfect makes jpegtran fail rather than trim partial edge blocks, and -copy none leaves
    // metadata out. The reference is therefore the photo's own blocks rearranged. Paths are
    // single-quoted for the shell.
    const std::string command = "jpegtran -copy none -perfect " + std::string(turns[orientation]) +
                                " -outfile '" + out.string() + "' '" + photo.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
}

// Where the copy may differ from the photo: the MCUs the mark touches and one more around.
struct Area {
    int left, top, right, bottom;
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Takes the mark's pixel rect as markRect gives it for this placement and the mark's aspect,
// rounds it outward to MCU boundaries, then adds one MCU on each side. Example: a rect starting at
// x 100.4 with width 50 and 16-pixel MCUs gives left = 100 / 16 * 16 - 16 = 80 and right = (151 +
// 15) / 16 * 16 + 16 = 176.
Area markArea(int width, int height, const Mark& mark, const Placement& placement, int mcuWidth,
              int mcuHeight) {
    const Rect r =
        geometry::markRect(placement, {double(width), double(height)}, mark.facts().aspect);
    const int left = int(std::floor(r.x)) / mcuWidth * mcuWidth - mcuWidth;
    const int top = int(std::floor(r.y)) / mcuHeight * mcuHeight - mcuHeight;
    const int right =
        (int(std::ceil(r.x + r.width)) + mcuWidth - 1) / mcuWidth * mcuWidth + mcuWidth;
    const int bottom =
        (int(std::ceil(r.y + r.height)) + mcuHeight - 1) / mcuHeight * mcuHeight + mcuHeight;
    return {left, top, right, bottom};
}

// Stamps each synthetic photo twice, once with the default JPEG copies and once re-encoded, and
// decodes both alongside jpegtran's upright version of the photo. Outside the mark's MCUs every
// sample of the kept copy must match that reference exactly. Inside them, its mean difference from
// the fresh encoding must stay under 3.
TEST(JpegLossless, OutsideTheMarkTheCopyIsThePhotoAndInsideItMatchesAFreshEncoding) {
    using Chroma = test::ChromaSubsampling;
    TempDir dir;
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    const struct {
        const char* name;
        int width, height, orientation;
        Chroma chroma;
        bool grey;
        Placement placement;
    } cases[] = {
        {"444 upright", 256, 192, 1, Chroma::none, false, {0.5, 0.5, 1, 30, MarkColor::white}},
        {"422 quarter turn",
         256,
         192,
         6,
         Chroma::horizontal,
         false,
         {0.3, 0.6, 1, 30, MarkColor::black}},
        {"420 half turn", 256, 192, 3, Chroma::both, false, {0.5, 0.5, 0.6, 30, MarkColor::invert}},
        {"420 three quarters",
         256,
         192,
         8,
         Chroma::both,
         false,
         {0.7, 0.2, 1, 25, MarkColor::white}},
        {"420 transposed", 256, 192, 5, Chroma::both, false, {0.5, 0.5, 1, 25, MarkColor::white}},
        {"420 mirrored", 256, 192, 2, Chroma::both, false, {0.5, 0.5, 1, 25, MarkColor::white}},
        {"420 flipped", 256, 192, 4, Chroma::both, false, {0.2, 0.8, 1, 25, MarkColor::black}},
        {"422 transverse",
         256,
         192,
         7,
         Chroma::horizontal,
         false,
         {0.6, 0.4, 1, 25, MarkColor::white}},
        {"grey", 256, 192, 1, Chroma::none, true, {0.5, 0.5, 1, 30, MarkColor::white}},
        // Partial MCUs on the right and bottom, with the mark on the corner and the edge.
        {"420 corner", 250, 170, 1, Chroma::both, false, {1, 1, 1, 40, MarkColor::white}},
        {"422 edge, turned",
         250,
         176,
         6,
         Chroma::horizontal,
         false,
         {0.5, 1, 1, 30, MarkColor::black}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path photo = dir / (std::string(c.name) + ".jpg");
        VImage pixels = test::photoLike(c.width, c.height);
        if (c.grey) {
            pixels = pixels.colourspace(VIPS_INTERPRETATION_B_W);
        }
        // The copy is compared with the photo turned upright, so the stamper must apply the stored
        // orientation. The cases cover all eight orientations and three chroma layouts.
        test::writePhoto(pixels, photo,
                         {.orientation = c.orientation, .quality = 90, .chroma = c.chroma});
        const fs::path kept = dir / (std::string(c.name) + ".kept.jpg");
        const fs::path fresh = dir / (std::string(c.name) + ".fresh.jpg");
        stamping::stamp({.photo = photo, .output = kept, .placement = c.placement}, mark);
        stamping::stamp({.photo = photo,
                         .output = fresh,
                         .placement = c.placement,
                         .jpegCopies = JpegCopies::reencode},
                        mark);

        const Pixels reference = decoded(turnedByTheLibrary(photo, c.orientation));
        const Pixels copy = decoded(kept);
        const Pixels encoded = decoded(fresh);
        ASSERT_EQ(copy.width, reference.width);
        ASSERT_EQ(copy.height, reference.height);
        ASSERT_EQ(copy.bands, c.grey ? 1 : 3);
        // MCUs are 8 pixels square without chroma subsampling or in grey, and 16 pixels on each
        // subsampled axis. Horizontal subsampling gives 16x8 MCUs, which become 8x16 once an
        // orientation of 5 to 8 swaps the axes.
        const int sampled = c.grey || c.chroma == Chroma::none ? 8 : 16;
        const bool transposed = c.orientation >= 5;
        const int mcuWidth = c.chroma == Chroma::horizontal && transposed ? 8 : sampled;
        const int mcuHeight = c.chroma == Chroma::horizontal && !transposed ? 8 : sampled;
        const Area area = markArea(copy.width, copy.height, mark, c.placement, mcuWidth, mcuHeight);
        int outside = 0;
        double inside = 0;
        int insideCount = 0;
        for (int y = 0; y < copy.height; ++y) {
            for (int x = 0; x < copy.width; ++x) {
                for (int b = 0; b < copy.bands; ++b) {
                    if (!area.contains(x, y)) {
                        outside += copy.at(x, y, b) != reference.at(x, y, b);
                    } else {
                        // b * encoded.bands / copy.bands picks the matching band of the fresh
                        // copy. It is b when both copies have the same number of bands, and 0 when
                        // the kept copy has one band.
                        inside += std::abs(copy.at(x, y, b) -
                                           encoded.at(x, y, b * encoded.bands / copy.bands));
                        ++insideCount;
                    }
                }
            }
        }
        EXPECT_EQ(outside, 0) << "samples outside the mark's blocks that changed";
        // max keeps the mean defined if the area holds no samples.
        EXPECT_LT(inside / std::max(insideCount, 1), 3.0) << "mean difference under the mark";
        // Little more than the photo itself: the mark's blocks are all that is new.
        EXPECT_LT(fs::file_size(kept), fs::file_size(photo) * 11 / 10 + 4096);
    }
}

// Both photos must take the re-encoding path. 170 rows is not a whole number of 16-row MCUs, and
// the CMYK photo is not YCbCr. Byte-identical output from the default stamp and the re-encoded
// stamp shows this.
TEST(JpegLossless, PhotosThatCannotBeTurnedPerfectlyOrAreNotYCbCrAreEncodedAfresh) {
    TempDir dir;
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    const Placement placement{0.5, 0.5, 1, 30, MarkColor::white};
    // A quarter turn would move the partial bottom MCU row to the left edge.
    test::writePhoto(test::photoLike(256, 170), dir / "partial.jpg",
                     {.orientation = 6, .chroma = test::ChromaSubsampling::both});
    test::writeCmykJpeg(dir / "cmyk.jpg", 128, 96, {20, 120, 220});
    for (const char* name : {"partial.jpg", "cmyk.jpg"}) {
        SCOPED_TRACE(name);
        stamping::stamp({.photo = dir / name, .output = dir / "kept.jpg", .placement = placement},
                        mark);
        stamping::stamp({.photo = dir / name,
                         .output = dir / "fresh.jpg",
                         .placement = placement,
                         .jpegCopies = JpegCopies::reencode},
                        mark);
        EXPECT_EQ(test::fileBytes(dir / "kept.jpg"), test::fileBytes(dir / "fresh.jpg"));
    }
}

TEST(JpegLossless, AProgressivePhotoGivesAProgressiveCopy) {
    TempDir dir;
    Mark mark(dir.write("mark.svg", test::rectangleSvg(100, 50)));
    test::photoLike(256, 192).jpegsave((dir / "photo.jpg").c_str(),
                                       VImage::option()->set("interlace", true));
    stamping::stamp({.photo = dir / "photo.jpg",
                     .output = dir / "copy.jpg",
                     .placement = {0.5, 0.5, 1, 30, MarkColor::white}},
                    mark);
    const std::string copy = test::fileBytes(dir / "copy.jpg");
    // 0xFFC2 is the start-of-frame marker of a progressive JPEG, and 0xFFC0 is that of a baseline
    // one.
    EXPECT_NE(copy.find("\xff\xc2"), std::string::npos) << "a progressive frame";
    EXPECT_EQ(copy.find("\xff\xc0"), std::string::npos);
    const Pixels reference = decoded(dir / "photo.jpg");
    const Pixels stamped = decoded(dir / "copy.jpg");
    // Pixel 5,5 lies far from the centred 30% mark, so it must keep the photo's value.
    EXPECT_EQ(reference.at(5, 5, 0), stamped.at(5, 5, 0));
}

} // namespace
} // namespace orvane
