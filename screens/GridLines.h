#pragma once

#include <QLineF>
#include <QRectF>
#include <vector>

class QPainter;

namespace orvane {

// The snapping grid over a rectangle: n = round(1 / step) equal columns and rows, so its lines
// are the ones grid snapping aims for. Nothing for a step that is not positive or gives fewer
// than two cells.
struct GridLines {
    QRectF rect;
    double step = 0; // a fraction of the rectangle's width and height

    // The cells per side, 0 when no grid is drawn.
    int cells() const;
    // The n - 1 inner vertical lines, left to right, then the n - 1 horizontal ones, top to
    // bottom; each on whole points plus a half, so a 1-point line covers one pixel row.
    std::vector<QLineF> lines() const;
    void draw(QPainter& painter) const;
};

} // namespace orvane
