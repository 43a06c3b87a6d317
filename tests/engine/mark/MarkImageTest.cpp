/*
 * Checks a mark built from SVG text in three ways: rasterising it into a premultiplied RGBA raster
 * placed at whole pixels, drawing it into a bitmap with the normal or difference blend, and
 * recolouring its coverage as a silhouette. The helpers build square or bar marks, fill bitmaps
 * with one value and read a pixel back as four values. That lets 3-channel and 4-channel targets
 * be compared alike.
 */
#include "engine/mark/MarkImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using orvane::Bitmap;
using orvane::BlendMode;
using orvane::MarkImage;
using orvane::Rect;

namespace {

// A mark that is one filled square (or a wide bar), edge to edge.
MarkImage block(const std::string& fill, int width = 10, int height = 10) {
    // The viewBox matches the rect, so the fill reaches every edge of the mark.
    const auto w = std::to_string(width);
    const auto h = std::to_string(height);
    return MarkImage(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 )" + w + " " + h +
                     R"("><rect width=")" + w + R"(" height=")" + h + R"(" fill=")" + fill +
                     R"("/></svg>)");
}

Bitmap filled(int width, int height, int channels, std::array<int, 4> value) {
    Bitmap bitmap = Bitmap::allocate(width, height, channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // Only the first channels entries of value are written; any others are ignored.
                bitmap.row(y)[x * channels + c] = static_cast<std::uint8_t>(value[c]);
            }
        }
    }
    return bitmap;
}

std::array<int, 4> pixel(const Bitmap& bitmap, int x, int y) {
    // A pixel with no alpha channel reads as opaque.
    std::array<int, 4> value{0, 0, 0, 255};
    for (int c = 0; c < bitmap.channels; ++c) {
        value[c] = bitmap.row(y)[x * bitmap.channels + c];
    }
    return value;
}

} // namespace

TEST(MarkImage, RasterCoversEveryTouchedPixelWithPartialCoverageAtTheEdges) {
    // The rect runs from 10.5 to 14.5 across and 20.25 to 24.25 down, so it touches columns 10 to
    // 14 and rows 20 to 24. The end columns are half covered, the top row is three quarters
    // covered and the bottom row a quarter.
    const auto raster = block("#fff").rasterize({10.5, 20.25, 4, 4});
    EXPECT_EQ(raster.x, 10);
    EXPECT_EQ(raster.y, 20);
    ASSERT_EQ(raster.pixels.width, 5);
    ASSERT_EQ(raster.pixels.height, 5);
    ASSERT_EQ(raster.pixels.channels, 4);
    const double columns[] = {0.5, 1, 1, 1, 0.5};
    const double rows[] = {0.75, 1, 1, 1, 0.25};
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 5; ++x) {
            const auto p = pixel(raster.pixels, x, y);
            // Coverage multiplies across the two axes, so the top-left pixel expects 255 * 0.5 *
            // 0.75.
            const double want = 255 * columns[x] * rows[y];
            EXPECT_NEAR(p[3], want, 2) << x << "," << y;
            EXPECT_EQ(p[0], p[3]) << "white, premultiplied";
        }
    }
}

TEST(MarkImage, NothingToRasterizeGivesNoPixels) {
    EXPECT_TRUE(MarkImage().empty());
    EXPECT_EQ(MarkImage().intrinsicSize(), (orvane::Size{}));
    EXPECT_TRUE(MarkImage("not an svg").empty());
    EXPECT_TRUE(MarkImage().rasterize({0, 0, 10, 10}).pixels.empty());
    const MarkImage square = block("#000");
    // Zero width, negative height, a NaN origin and a size far too large to render each give an
    // empty raster.
    const Rect rects[] = {{0, 0, 0, 10}, {0, 0, 10, -1}, {NAN, 0, 10, 10}, {0, 0, 1e12, 1e12}};
    for (const Rect& rect : rects) {
        EXPECT_TRUE(square.rasterize(rect).pixels.empty()) << rect.width;
    }
}

TEST(MarkImage, BlendsByTheNormalAndDifferenceFormulas) {
    const struct {
        const char* fill;
        BlendMode mode;
        double opacity;
        int backdrop;
        int want;
    } cases[] = {
        {"#fff", BlendMode::normal, 0.5, 0, 128},
        {"#fff", BlendMode::normal, 1, 100, 255},
        {"#fff", BlendMode::normal, 0.25, 100, 139}, // 63.75 + 75
        {"#000", BlendMode::normal, 0.5, 255, 128},
        {"#fff", BlendMode::normal, 0, 77, 77},
        {"#fff", BlendMode::normal, 3, 0, 255}, // opacity above 1 is 1
        {"#fff", BlendMode::difference, 1, 255, 0},
        {"#fff", BlendMode::difference, 1, 0, 255},
        {"#fff", BlendMode::difference, 1, 100, 155},
        {"#fff", BlendMode::difference, 0.5, 255, 128},
        {"#fff", BlendMode::difference, 0.5, 0, 128},
        {"#fff", BlendMode::difference, 0.5, 100, 128},  // 50 + |127.5 - 50|
        {"#fff", BlendMode::difference, 0.25, 200, 164}, // 150 + |63.75 - 50|
        {"#000", BlendMode::difference, 1, 200, 200},
        {"#808080", BlendMode::difference, 1, 200, 72},
    };
    // Normal blending gives backdrop * (1 - a) + fill * a. Difference blending gives backdrop * (1
    // - a) + a * |fill - backdrop|, with a the opacity held to 0..1. For 0.25 over 200 that is 150
    // + 13.75, rounded to 164. Every case is checked on 3-channel and 4-channel targets, at a
    // pixel well inside the rect.
    for (const auto& c : cases) {
        for (int channels : {3, 4}) {
            Bitmap target = filled(6, 6, channels, {c.backdrop, c.backdrop, c.backdrop, 255});
            block(c.fill).draw(target, {1, 1, 4, 4}, c.opacity, c.mode);
            const auto p = pixel(target, 2, 3);
            EXPECT_EQ(p, (std::array<int, 4>{c.want, c.want, c.want, 255}))
                << c.fill << " opacity " << c.opacity << " over " << c.backdrop << " mode "
                << static_cast<int>(c.mode) << " channels " << channels;
        }
    }
}

TEST(MarkImage, DrawsOverTransparencyAsTheRasterShowsIt) {
    const MarkImage artwork = block("#3366cc");
    const MarkImage silhouette = artwork.silhouette({200, 100, 50});
    const Rect rect{1.3, 0.6, 5, 5};
    for (const MarkImage* mark : {&artwork, &silhouette}) {
        const auto raster = mark->rasterize(rect);
        for (BlendMode mode : {BlendMode::normal, BlendMode::difference}) {
            Bitmap target = filled(8, 8, 4, {0, 0, 0, 0});
            // Over full transparency neither blend has anything to mix with. Every touched pixel
            // must therefore equal the raster, alpha included, and every other pixel stays
            // transparent black.
            mark->draw(target, rect, 1, mode);
            for (int y = 0; y < 8; ++y) {
                for (int x = 0; x < 8; ++x) {
                    const bool inside = x >= raster.x && x < raster.x + raster.pixels.width &&
                                        y >= raster.y && y < raster.y + raster.pixels.height;
                    const auto want = inside ? pixel(raster.pixels, x - raster.x, y - raster.y)
                                             : std::array<int, 4>{0, 0, 0, 0};
                    EXPECT_EQ(pixel(target, x, y), want)
                        << (mark == &artwork ? "artwork" : "silhouette") << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(MarkImage, DrawTouchesOnlyTheMarksBoxInsideTheTarget) {
    Bitmap target = filled(8, 8, 3, {77, 77, 77, 255});
    // The rect starts 3 pixels left of the target and runs past its bottom, so only columns 0 to 2
    // of rows 5 to 7 change.
    block("#fff").draw(target, {-3, 5, 6, 6}, 1, BlendMode::normal);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int want = x < 3 && y >= 5 ? 255 : 77;
            EXPECT_EQ(pixel(target, x, y)[0], want) << x << "," << y;
        }
    }
    // Entirely outside, or into nothing: no change and no crash.
    block("#fff").draw(target, {20, 20, 6, 6}, 1, BlendMode::normal);
    EXPECT_EQ(pixel(target, 7, 7)[0], 77);
    Bitmap none;
    block("#fff").draw(none, {0, 0, 6, 6}, 1, BlendMode::normal);
}

TEST(MarkImage, LargeMarksAreDrawnWithoutSeams) {
    // Wider than one rendering tile.
    Bitmap target = filled(5000, 20, 3, {255, 255, 255, 255});
    // A 490x1 bar drawn at 4900x10 from x 5 must be black over columns 5 to 4904 of row 9 with no
    // white gap, and white elsewhere.
    block("#000", 490, 1).draw(target, {5, 5, 4900, 10}, 1, BlendMode::normal);
    for (int x = 0; x < 5000; ++x) {
        const int want = x >= 5 && x < 4905 ? 0 : 255;
        ASSERT_EQ(pixel(target, x, 9)[1], want) << x;
    }
}

TEST(MarkImage, SilhouettesDrawTheArtworksCoverageInTheirColour) {
    // A translucent blue square on a half-covered left column: coverage of several levels.
    const MarkImage artwork(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)"
                            R"(<rect width="10" height="10" fill="#3366cc" opacity="0.6"/>)"
                            R"(<rect width="5" height="10" fill="#f00"/></svg>)");
    // A silhouette keeps the artwork's intrinsic size, and the silhouette of an empty mark is
    // empty.
    const MarkImage orange = artwork.silhouette({255, 128, 0});
    ASSERT_FALSE(orange.empty());
    EXPECT_EQ(orange.intrinsicSize(), artwork.intrinsicSize());
    EXPECT_TRUE(MarkImage().silhouette({255, 255, 255}).empty());

    const auto expectSilhouette = [&](const orvane::MarkRaster& shape,
                                      const orvane::MarkRaster& own, const char* what) {
        ASSERT_EQ(shape.pixels.width, own.pixels.width) << what;
        ASSERT_EQ(shape.pixels.height, own.pixels.height) << what;
        for (int y = 0; y < own.pixels.height; ++y) {
            for (int x = 0; x < own.pixels.width; ++x) {
                const int a = pixel(own.pixels, x, y)[3];
                // Each colour channel is the silhouette colour scaled by the artwork's alpha and
                // rounded to nearest. At alpha 128, green is (128 * 128 + 127) / 255 = 64.
                const std::array<int, 4> want{(255 * a + 127) / 255, (128 * a + 127) / 255, 0, a};
                ASSERT_EQ(pixel(shape.pixels, x, y), want) << what << " at " << x << "," << y;
            }
        }
    };
    // Asked for the rect the artwork was last rasterised at, and for another; then the artwork
    // again, unchanged by its silhouette having been drawn.
    const Rect rect{0.4, 0.7, 7, 7};
    const auto own = artwork.rasterize(rect);
    expectSilhouette(orange.rasterize(rect), own, "same rect");
    expectSilhouette(orange.rasterize({0, 0, 9, 9}), artwork.rasterize({0, 0, 9, 9}), "new rect");
    const auto again = artwork.rasterize(rect);
    for (int y = 0; y < own.pixels.height; ++y) {
        for (int x = 0; x < own.pixels.width; ++x) {
            ASSERT_EQ(pixel(again.pixels, x, y), pixel(own.pixels, x, y)) << x << "," << y;
        }
    }
}
