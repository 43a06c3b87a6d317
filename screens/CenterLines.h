#pragma once

#include <QLineF>
#include <QRectF>
#include <array>

class QPainter;

namespace orvane {

// The two dashed midlines of a rectangle, the lines the centre snap pulls the mark onto.
struct CenterLines {
    QRectF rect;

    // The vertical line, then the horizontal one, each on whole points plus a half.
    std::array<QLineF, 2> lines() const;
    void draw(QPainter& painter) const;
};

} // namespace orvane
