/*
 * Tests averageLuminance, which returns a bitmap's mean luminance from 0 to 1 under a rectangle
 * given as x, y, width and height in fractions of the image. Where there is nothing to measure,
 * 0.5 is expected: an empty bitmap, a rectangle off the image or less than a pixel wide, or a NaN
 * coordinate. halves builds the two-colour images that the cases measure.
 */
#include "engine/photo/Luminance.h"

#include <cmath>
#include <gtest/gtest.h>

using orvane::Bitmap;
using orvane::Rect;
using orvane::photo::averageLuminance;

namespace {

// A bitmap whose left half is `left` and right half `right` (RGB or premultiplied RGBA).
Bitmap halves(int width, int height, std::vector<std::uint8_t> left,
              std::vector<std::uint8_t> right) {
    const int channels = static_cast<int>(left.size());
    Bitmap b = Bitmap::allocate(width, height, channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Columns below width / 2 take left, so in an odd width the right half gets the extra
            // column.
            const auto& colour = x < width / 2 ? left : right;
            std::copy(colour.begin(), colour.end(), b.row(y) + x * channels);
        }
    }
    return b;
}

} // namespace

TEST(Luminance, MeasuresTheAreaUnderTheRectangle) {
    const Bitmap whiteBlack = halves(200, 100, {255, 255, 255}, {0, 0, 0});
    const Bitmap red = halves(50, 50, {255, 0, 0}, {255, 0, 0});
    const Bitmap transparent = halves(40, 40, {0, 0, 0, 0}, {255, 255, 255, 255});
    const struct {
        const char* what;
        const Bitmap& image;
        Rect area;
        double expected;
        double tolerance;
    } cases[] = {
        {"pure white region", whiteBlack, {0.1, 0.1, 0.3, 0.8}, 1, 1e-9},
        {"pure black region", whiteBlack, {0.6, 0.2, 0.3, 0.5}, 0, 1e-9},
        {"pure red", red, {0, 0, 1, 1}, 0.2126, 1e-9},
        {"half white, half black", whiteBlack, {0.25, 0, 0.5, 1}, 0.5, 0.02},
        {"transparent counts as black", transparent, {0, 0, 0.5, 1}, 0, 1e-9},
        {"entirely outside", whiteBlack, {1.5, 0.2, 0.3, 0.3}, 0.5, 0},
        {"overlap under a pixel wide", whiteBlack, {0.999, 0.2, 0.3, 0.3}, 0.5, 0},
        {"partly outside measures the overlap", whiteBlack, {-0.5, -0.5, 0.7, 0.8}, 1, 1e-9},
        {"a single pixel is scaled up", whiteBlack, {0, 0, 0.005, 0.01}, 1, 1e-9},
        {"not a number", whiteBlack, {NAN, 0, 1, 1}, 0.5, 0},
    };
    // Some worked cases on the 200 by 100 image: {0.25, 0, 0.5, 1} spans columns 50 to 150, half
    // white, so about 0.5; {-0.5, -0.5, 0.7, 0.8} overlaps only x 0 to 0.2, all white, so 1; {0,
    // 0, 0.005, 0.01} is a single pixel; {0.999, ...} covers 0.2 of a pixel. Pure red gives
    // 0.2126, the BT.709 red weight.
    for (const auto& c : cases) {
        EXPECT_NEAR(averageLuminance(c.image, c.area), c.expected, c.tolerance) << c.what;
    }
    EXPECT_EQ(averageLuminance(Bitmap{}, {0, 0, 1, 1}), 0.5);
}

TEST(Luminance, ReadsRowsByTheirStride) {
    // Padding bytes at the end of each row must not be read as pixels.
    Bitmap padded{4, 4, 3, 4 * 3 + 8, nullptr};
    // Each row holds 12 bytes of white pixels and then 8 bytes that make_shared leaves at zero, so
    // reading the padding as pixels would pull the mean below 1.
    padded.pixels = std::make_shared<std::uint8_t[]>(padded.stride * 4);
    for (int y = 0; y < 4; ++y) {
        std::fill(padded.row(y), padded.row(y) + 12, 255);
    }
    EXPECT_NEAR(averageLuminance(padded, {0, 0, 1, 1}), 1, 1e-9);
}
