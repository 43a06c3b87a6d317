#pragma once

#include <QPen>

class QPainter;

namespace orvane {

// The pen of the snapping guides: 1 point of white at the guides' opacity, butt caps, miter
// joins. Drawn with difference blending so that the lines read on light and dark photos alike.
QPen guidePen();

// Sets up `painter` to draw guides with `pen` (difference blending, no antialiasing, since the
// lines are placed on pixel centres).
void prepareForGuides(QPainter& painter, const QPen& pen);

} // namespace orvane
