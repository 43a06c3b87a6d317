#pragma once

#include "engine/Geometry.h"
#include "engine/Placement.h"

// Pure geometry of a placement on an upright photo. `aspect` is the mark's width over its
// height. Every caller (clamping, snapping, auto colour, the stage, the writer) measures the
// mark with markSize, so they can never disagree about where it is.
namespace orvane::geometry {

// The size rule: m = min(W, H) * sizePercent / 100 is the mark's long side.
Size markSize(Size photo, double sizePercent, double aspect);

// What a placement may ask for: a size in percent of the photo's short edge, and an opacity.
inline constexpr double minimumSizePercent = 2;
inline constexpr double maximumSizePercent = 100;
inline constexpr double minimumOpacity = 0;
inline constexpr double maximumOpacity = 1;

// The mark's rectangle in the photo's pixels, top-left origin.
Rect markRect(const Placement& placement, Size photo, double aspect);

// Size and opacity held within the bounds above, and the whole mark kept inside the photo
// (centred on an axis where it is at least as long as the photo). Centres are left alone when
// the photo has no area.
Placement clamped(const Placement& placement, Size photo, double aspect);

// The centre moved so that the mark's centre or nearer edge lies on a grid line, whichever
// needs the smaller move; `step` is the grid pitch as a fraction of width and height.
// Unchanged for a step or photo side that is not positive. Does not clamp.
Placement snapped(const Placement& placement, Size photo, double aspect, double step);

// One axis of snapped: candidates centre, low edge, high edge; ties keep the earlier one.
double snapAxis(double center, double half, double step);

// Each centre within 0.04 of the middle becomes exactly 0.5; everything else is unchanged.
Placement centerPulled(const Placement& placement);

// Nearest whole number, halves away from zero.
double roundHalfAway(double value);

} // namespace orvane::geometry
