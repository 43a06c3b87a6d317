#pragma once

#include "engine/Geometry.h"

namespace orvane {

// The largest rectangle of the photo's proportions that fits `container` less `inset` on every
// side, centred in the whole container and rounded to whole points (halves away from zero).
// The zero rectangle when any side is not positive (NaN included).
Rect fitRect(Size photo, Size container, double inset);

} // namespace orvane
