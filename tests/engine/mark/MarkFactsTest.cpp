/*
 * Checks that MarkFacts clamps and snaps exactly as the geometry functions do when given its
 * aspect.
 */
#include "engine/mark/MarkFacts.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(MarkFacts, ClampAndSnapMeasureWithTheMarksAspect) {
    const MarkFacts wide{.aspect = 3};
    const Size photo{5000, 2500};
    const Placement far{0.99, 0.99, 0.7, 12, MarkColor::white};
    // With aspect 3 on 5000x2500 the half extents are 0.03 and 0.02, so 0.99 is held at 0.97 and
    // 0.98.
    const Placement clamped = wide.clamped(far, photo);
    EXPECT_EQ(clamped, geometry::clamped(far, photo, 3));
    EXPECT_NEAR(clamped.centerX, 0.97, 1e-12);
    EXPECT_NEAR(clamped.centerY, 0.98, 1e-12);

    const Placement near{0.54, 0.5, 0.7, 12, MarkColor::white};
    const Placement snapped = wide.snapped(near, photo, 0.1);
    EXPECT_EQ(snapped, geometry::snapped(near, photo, 3, 0.1));
    EXPECT_NEAR(snapped.centerX, 0.53, 1e-12);
}

} // namespace
} // namespace orvane
