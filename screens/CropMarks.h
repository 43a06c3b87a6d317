#pragma once

#include <QLineF>
#include <QRectF>
#include <vector>

class QPainter;

namespace orvane {

// Printer's corner marks around a rectangle: two ticks per corner on the extensions of its
// edges, starting `overshoot` points beyond the corner and running `length` points outward.
// They keep their size in points whatever the rectangle's scale.
struct CropMarks {
    QRectF rect;
    qreal overshoot = 0;
    qreal length = 0;

    // Eight segments, each from the end nearer the corner outward: per corner (top-left,
    // top-right, bottom-left, bottom-right) the horizontal tick, then the vertical one.
    std::vector<QLineF> segments() const;
    // 1-point strokes in the foreground, butt caps, miter joins.
    void draw(QPainter& painter) const;
};

} // namespace orvane
