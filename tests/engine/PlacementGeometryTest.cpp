/*
 * Checks the pure geometry that places a mark on a photo: the mark's size for a size percent and
 * aspect, how clamping bounds size, opacity and centre, how snapping lands the centre or an edge
 * on a grid, and the per-axis centre pull. Centres and half extents are fractions of the photo's
 * width and height, so each expected value starts from the mark's size in pixels.
 */
#include "engine/PlacementGeometry.h"

#include <gtest/gtest.h>

using orvane::MarkColor;
using orvane::Placement;
using orvane::Size;
namespace geometry = orvane::geometry;

namespace {
// Builds a black placement. The brace order is centre x, centre y, opacity, size percent, colour,
// which the other tests also use.
Placement at(double x, double y, double size = 12, double opacity = 0.7) {
    return {x, y, opacity, size, MarkColor::black};
}
} // namespace

TEST(PlacementGeometry, SizeRuleMeasuresTheLongSideAgainstTheShortEdge) {
    // Size percent is taken of the photo's short edge and gives the mark's long side. 12% of 2500
    // is 300, so aspect 3 gives 300x100 and aspect 0.5 gives 150x300. The rect below is centred at
    // 2500,625, less half of 300x100.
    EXPECT_EQ(geometry::markSize({5000, 2500}, 12, 3), (Size{300, 100}));
    EXPECT_EQ(geometry::markSize({2500, 5000}, 12, 0.5), (Size{150, 300}));
    EXPECT_EQ(geometry::markSize({1000, 1000}, 50, 1), (Size{500, 500}));
    EXPECT_EQ(geometry::markRect(at(0.5, 0.25), {5000, 2500}, 3),
              (orvane::Rect{2350, 575, 300, 100}));
}

TEST(PlacementGeometry, ClampBoundsSizeAndOpacity) {
    struct Case {
        double size, opacity, wantSize, wantOpacity;
    } cases[] = {{1, -0.2, 2, 0}, {150, 1.3, 100, 1}, {2, 0, 2, 0}, {55, 0.4, 55, 0.4}};
    for (const auto& c : cases) {
        const auto p = geometry::clamped(at(0.5, 0.5, c.size, c.opacity), {4000, 3000}, 2);
        EXPECT_EQ(p.sizePercent, c.wantSize);
        EXPECT_EQ(p.opacity, c.wantOpacity);
        EXPECT_EQ(p.color, MarkColor::black);
    }
}

TEST(PlacementGeometry, ClampKeepsTheMarkInsideTheWidePhoto) {
    // 5000x2500, aspect 3 at 12%: a 300x100 mark, half extents 0.03 and 0.02.
    struct Case {
        double x, y, wantX, wantY;
    } cases[] = {{0.99, 0.5, 0.97, 0.5},
                 {0.01, 0.5, 0.03, 0.5},
                 {0.5, 0.99, 0.5, 0.98},
                 {0.5, -4, 0.5, 0.02},
                 {0.03, 0.98, 0.03, 0.98}};
    for (const auto& c : cases) {
        // The centre is held so that both half extents stay inside the photo: 0.99 becomes 1 -
        // 0.03, and -4 becomes 0.02.
        const auto p = geometry::clamped(at(c.x, c.y), {5000, 2500}, 3);
        EXPECT_NEAR(p.centerX, c.wantX, 1e-12) << c.x;
        EXPECT_NEAR(p.centerY, c.wantY, 1e-12) << c.y;
    }
}

TEST(PlacementGeometry, ClampCentresAMarkAsLargeAsThePhoto) {
    // At 100% on a square photo the mark covers all of it, so both centres can only be 0.5. With
    // aspect 4 the mark is 800x200, so y is held at 1 - 100/800.
    const auto p = geometry::clamped(at(0.1, 0.93, 100), {800, 800}, 1);
    EXPECT_EQ(p.centerX, 0.5);
    EXPECT_EQ(p.centerY, 0.5);
    // A wide mark on a square photo fills the width only.
    const auto wide = geometry::clamped(at(0.1, 0.93, 100), {800, 800}, 4);
    EXPECT_EQ(wide.centerX, 0.5);
    EXPECT_NEAR(wide.centerY, 1 - 0.125, 1e-12);
}

TEST(PlacementGeometry, ClampLeavesCentresOfAPhotoWithoutArea) {
    for (Size photo : {Size{0, 0}, Size{0, 100}, Size{-5, 100}}) {
        // With no area there is nothing to keep the centre inside, but size and opacity are still
        // clamped.
        const auto p = geometry::clamped(at(1.7, -0.3, 300, 9), photo, 1);
        EXPECT_EQ(p.centerX, 1.7);
        EXPECT_EQ(p.centerY, -0.3);
        EXPECT_EQ(p.sizePercent, 100);
        EXPECT_EQ(p.opacity, 1);
    }
}

TEST(PlacementGeometry, SnapAxisPutsTheCentreOrNearerEdgeOnTheGrid) {
    struct Case {
        double center, half, step, want;
    } cases[] = {
        {0.54, 0.03, 0.1, 0.53}, // left edge onto the 0.5 line
        {0.56, 0.03, 0.1, 0.57}, // right edge onto the 0.6 line
        {0.84, 0.03, 0.1, 0.83},
        {0.50, 0.03, 0.1, 0.50}, // already centred: the centre wins the tie
        {0.75, 0.5, 1.0, 1.0},   // all three a quarter away: the centre wins
        {0.5, 0.25, 1.0, 0.25},  // both edges a quarter away, the centre further: low edge
    };
    // Each axis moves by the smallest shift that puts the centre, low edge or high edge on a grid
    // line. A tie goes to the centre, then to the low edge. For 0.54, the left edge 0.51 is 0.01
    // from 0.5, the right edge is 0.03 from 0.6 and the centre is 0.04 from 0.5.
    for (const auto& c : cases) {
        EXPECT_NEAR(geometry::snapAxis(c.center, c.half, c.step), c.want, 1e-12) << c.center;
    }
}

TEST(PlacementGeometry, SnapAxisRoundsHalvesAwayFromZero) {
    EXPECT_EQ(geometry::roundHalfAway(2.5), 3);
    EXPECT_EQ(geometry::roundHalfAway(-2.5), -3);
    EXPECT_EQ(geometry::roundHalfAway(0.49999), 0);
    // 0.25 / 0.5 is exactly 0.5, which rounds up to the line at 0.5.
    EXPECT_EQ(geometry::snapAxis(0.25, 0, 0.5), 0.5);
    EXPECT_EQ(geometry::snapAxis(-0.25, 0, 0.5), -0.5);
}

TEST(PlacementGeometry, SnapMovesBothAxesAndNothingElse) {
    // 5000x2500, aspect 3 at 12%: half extents 0.03 and 0.02.
    const Placement p{0.54, 0.41, 0.35, 12, MarkColor::invert};
    // x snaps as in the axis test. On y, the centre 0.41 and the low edge 0.39 are both 0.01 from
    // 0.4, and the centre wins the tie.
    const auto s = geometry::snapped(p, {5000, 2500}, 3, 0.1);
    EXPECT_NEAR(s.centerX, 0.53, 1e-12);
    EXPECT_NEAR(s.centerY, 0.40, 1e-12);
    EXPECT_EQ(s.opacity, 0.35);
    EXPECT_EQ(s.sizePercent, 12);
    EXPECT_EQ(s.color, MarkColor::invert);
}

TEST(PlacementGeometry, SnapMeasuresTheUnclampedSize) {
    // 200% of a 1000x1000 photo is a half extent of 1 on each axis: the edges are on the grid.
    const auto s = geometry::snapped(at(0.37, 0.37, 200), {1000, 1000}, 1, 0.25);
    EXPECT_NEAR(s.centerX, 0.25, 1e-12);
}

TEST(PlacementGeometry, SnapWithoutStepOrAreaChangesNothing) {
    const Placement p = at(0.537, 0.411);
    for (double step : {0.0, -0.1}) {
        EXPECT_EQ(geometry::snapped(p, {5000, 2500}, 3, step), p);
    }
    EXPECT_EQ(geometry::snapped(p, {0, 2500}, 3, 0.1), p);
    EXPECT_EQ(geometry::snapped(p, {5000, 0}, 3, 0.1), p);
}

TEST(PlacementGeometry, CentrePullWorksOnEachAxisAlone) {
    struct Case {
        double x, y, wantX, wantY;
    } cases[] = {{0.53, 0.55, 0.5, 0.55},
                 {0.47, 0.5, 0.5, 0.5},
                 {0.55, 0.46, 0.55, 0.5},
                 {0.1, 0.9, 0.1, 0.9}};
    for (const auto& c : cases) {
        const Placement p{c.x, c.y, 0.4, 30, MarkColor::white};
        // A centre 0.04 from 0.5 is pulled onto it and one 0.05 away is not. Each axis is judged
        // alone.
        const auto pulled = geometry::centerPulled(p);
        EXPECT_EQ(pulled.centerX, c.wantX);
        EXPECT_EQ(pulled.centerY, c.wantY);
        EXPECT_EQ(pulled.opacity, 0.4);
        EXPECT_EQ(pulled.sizePercent, 30);
    }
}
