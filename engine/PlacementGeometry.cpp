/*
 * Sizes, positions and limits of the mark on an upright photo. markSize is the one size rule.
 * halfExtents turns the mark's size into half-widths measured in fractions of the photo, the unit
 * the centres use, so clamping and snapping can compare them directly. clamped bounds size and
 * opacity and then keeps the centres inside; snapped moves the centres onto grid lines;
 * centerPulled nudges near-middle centres to exactly 0.5.
 */
#include "engine/PlacementGeometry.h"

#include <algorithm>
#include <cmath>

namespace orvane::geometry {

namespace {

constexpr double centerPullReach = 0.04;

struct HalfExtents {
    double x;
    double y;
};

// Example: a 4000×3000 photo, sizePercent 22, aspect 2 gives a 660×330 mark, so the half extents
// are 0.0825 across and 0.055 down.
HalfExtents halfExtents(Size photo, double sizePercent, double aspect) {
    const Size mark = markSize(photo, sizePercent, aspect);
    return {mark.width / photo.width / 2, mark.height / photo.height / 2};
}

double keptInside(double center, double half) {
    // A half of 0.5 or more means the mark is at least as long as the photo on this axis, so no
    // position keeps it inside and it is centred.
    if (half >= 0.5) {
        return 0.5;
    }
    if (center <= half) {
        center = half;
    }
    // With half 0.0825, a centre of 0.95 becomes 0.9175, which puts the mark's right edge on the
    // photo's edge.
    if (center > 1 - half) {
        center = 1 - half;
    }
    return center;
}

double pulled(double center) {
    // With a reach of 0.04, a centre of 0.53 becomes 0.5 and 0.55 is left alone.
    return std::fabs(center - 0.5) <= centerPullReach ? 0.5 : center;
}

} // namespace

double roundHalfAway(double value) {
    return std::round(value); // std::round already takes halves away from zero
}

Size markSize(Size photo, double sizePercent, double aspect) {
    const double longSide = std::min(photo.width, photo.height) * sizePercent / 100;
    // An aspect of 1 or more means the width is the long side. For example, 660 long with aspect 2
    // gives 660×330.
    if (aspect >= 1) {
        return {longSide, longSide / aspect};
    }
    return {longSide * aspect, longSide};
}

Rect markRect(const Placement& placement, Size photo, double aspect) {
    const Size mark = markSize(photo, placement.sizePercent, aspect);
    // The fractional centre is scaled to pixels and half the mark size is subtracted to get the
    // top-left corner, which may fall outside the photo.
    return {photo.width * placement.centerX - mark.width / 2,
            photo.height * placement.centerY - mark.height / 2, mark.width, mark.height};
}

Placement clamped(const Placement& placement, Size photo, double aspect) {
    Placement out = placement;
    if (out.sizePercent < minimumSizePercent) {
        out.sizePercent = minimumSizePercent;
    } else if (out.sizePercent > maximumSizePercent) {
        out.sizePercent = maximumSizePercent;
    }
    // Using <= also turns -0 into 0.
    if (out.opacity <= minimumOpacity) {
        out.opacity = minimumOpacity;
    } else if (out.opacity > maximumOpacity) {
        out.opacity = maximumOpacity;
    }
    // Size and opacity are bounded even for a photo without area; only the centres need the
    // photo's sides.
    if (photo.width > 0 && photo.height > 0) {
        const HalfExtents half = halfExtents(photo, out.sizePercent, aspect);
        out.centerX = keptInside(out.centerX, half.x);
        out.centerY = keptInside(out.centerY, half.y);
    }
    return out;
}

double snapAxis(double center, double half, double step) {
    // Example with step 0.1, half 0.0825 and centre 0.33: the centre candidate is 0.3 (a move of
    // 0.03), the low-edge candidate is 0.2825 and the high-edge candidate is 0.3175 (a move of
    // 0.0125), so 0.3175 wins.
    const double onCenter = roundHalfAway(center / step) * step;
    const double onLowEdge = roundHalfAway((center - half) / step) * step + half;
    const double onHighEdge = roundHalfAway((center + half) / step) * step - half;
    double best = onCenter;
    for (double candidate : {onLowEdge, onHighEdge}) {
        if (std::fabs(candidate - center) < std::fabs(best - center)) {
            best = candidate;
        }
    }
    return best;
}

Placement snapped(const Placement& placement, Size photo, double aspect, double step) {
    // The negated tests also catch a NaN step or NaN photo sides, which would otherwise fill every
    // candidate with NaN.
    if (!(step > 0) || !(photo.width > 0) || !(photo.height > 0)) {
        return placement;
    }
    const HalfExtents half = halfExtents(photo, placement.sizePercent, aspect);
    Placement out = placement;
    out.centerX = snapAxis(placement.centerX, half.x, step);
    out.centerY = snapAxis(placement.centerY, half.y, step);
    return out;
}

Placement centerPulled(const Placement& placement) {
    Placement out = placement;
    out.centerX = pulled(placement.centerX);
    out.centerY = pulled(placement.centerY);
    return out;
}

} // namespace orvane::geometry
