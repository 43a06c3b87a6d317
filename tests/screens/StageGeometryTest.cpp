// Where the stage puts the photo, and the guides and crop marks drawn around and over it.
#include "screens/CenterLines.h"
#include "screens/CropMarks.h"
#include "screens/FitRect.h"
#include "screens/GridLines.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace orvane;

namespace {

// A NaN in either size counts as unusable input, like a zero or negative side, and the fit gives
// an empty rectangle.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct FitCase {
    Size photo;
    Size container;
    // An empty Rect is what a size that cannot be fitted yields.
    Rect expected;
};

TEST(FitRect, FitsCentresAndRounds) {
    // Traced for the first case with margin 32: room is 636 by 436, the scale is min(636/6000,
    // 436/4000) = 0.106, so the height is 424 and the top is (500 - 424) / 2 = 38. In the portrait
    // case the rounded width is 291, so the left is (700 - 291) / 2. In the 1000 by 1000 case only
    // 36 points are left inside the margins.
    const FitCase cases[] = {
        // Constrained by the width: margin 32 left and right, more above and below.
        {{6000, 4000}, {700, 500}, {32, 38, 636, 424}},
        // Portrait fits the height; 204.5 rounds away from zero.
        {{4000, 6000}, {700, 500}, {205, 32, 291, 436}},
        {{1000, 1000}, {100, 100}, {32, 32, 36, 36}},
        {{0, 4000}, {700, 500}, {}},
        {{6000, 4000}, {0, 500}, {}},
        {{-6000, 4000}, {700, 500}, {}},
        {{nan, 4000}, {700, 500}, {}},
        {{6000, 4000}, {700, nan}, {}},
    };
    // The streamed sizes name which case failed.
    for (const FitCase& c : cases) {
        EXPECT_EQ(fitRect(c.photo, c.container, 32), c.expected)
            << c.photo.width << "x" << c.photo.height << " in " << c.container.width << "x"
            << c.container.height;
    }
}

TEST(GridLines, CellsPerStep) {
    const QRectF rect(32, 38, 636, 424);
    const struct {
        double step;
        int linesPerAxis;
    } cases[] = {{0.025, 39}, {0.05, 19}, {0.1, 9},  {0.6, 1}, {0.7, 0},
                 {1, 0},      {0, 0},     {-0.1, 0}, {nan, 0}, {1e-12, 0}};
    for (const auto& c : cases) {
        const auto lines = GridLines{rect, c.step}.lines();
        EXPECT_EQ(lines.size(), 2u * c.linesPerAxis) << "step " << c.step;
    }
}

TEST(GridLines, LinesSitOnPixelCentresAcrossTheRect) {
    const QRectF rect(32, 38, 636, 424);
    // Vertical lines come first, so index 9 is the first horizontal line.
    const auto lines = GridLines{rect, 0.1}.lines();
    ASSERT_EQ(lines.size(), 18u);
    // 32 + 63.6 = 95.6 -> 96; 38 + 42.4 = 80.4 -> 80.
    EXPECT_EQ(lines.front(), QLineF(96.5, 38, 96.5, 462));
    EXPECT_EQ(lines[9], QLineF(32, 80.5, 668, 80.5));
    // The ninth horizontal line lies at 38 + 9 × 42.4 = 419.6, which rounds to 420.
    EXPECT_EQ(lines.back(), QLineF(32, 420.5, 668, 420.5)); // 38 + 381.6
}

TEST(CenterLines, MidlinesOnPixelCentres) {
    const auto lines = CenterLines{QRectF(32, 38, 636, 424)}.lines();
    // The midpoints are 32 + 636 / 2 = 350 and 38 + 424 / 2 = 250, plus the half-pixel offset.
    EXPECT_EQ(lines[0], QLineF(350.5, 38, 350.5, 462));
    EXPECT_EQ(lines[1], QLineF(32, 250.5, 668, 250.5));
}

TEST(CropMarks, TwoTicksPerCornerOutsideTheRect) {
    // As the expected segments show, each tick starts 7 away from its corner and runs 9 further
    // outward. Ticks are not clipped, so the top-left one reaches x = -6.
    const auto segments = CropMarks{QRectF(10, 20, 100, 50), 7, 9}.segments();
    // The order is top-left, top-right, bottom-left, bottom-right, with the horizontal tick before
    // the vertical one at each corner.
    const std::vector<QLineF> expected = {
        {3, 20, -6, 20},    {10, 13, 10, 4},    // top-left
        {117, 20, 126, 20}, {110, 13, 110, 4},  // top-right
        {3, 70, -6, 70},    {10, 77, 10, 86},   // bottom-left
        {117, 70, 126, 70}, {110, 77, 110, 86}, // bottom-right
    };
    EXPECT_EQ(segments, expected);
}

} // namespace
