#include "screens/GridLines.h"

#include "engine/PlacementGeometry.h"
#include "screens/GuideStroke.h"

#include <QPainter>
#include <cmath>

namespace orvane {

int GridLines::cells() const {
    if (!(step > 0)) {
        return 0;
    }
    const double n = geometry::roundHalfAway(1 / step);
    // A vanishing step would ask for more lines than any screen has pixels.
    constexpr double mostCells = 10000;
    if (n < 2 || n > mostCells) {
        return 0;
    }
    return static_cast<int>(n);
}

std::vector<QLineF> GridLines::lines() const {
    using geometry::roundHalfAway;
    const int n = cells();
    std::vector<QLineF> result;
    if (n < 2) {
        return result;
    }
    result.reserve(2 * static_cast<std::size_t>(n - 1));
    for (int i = 1; i < n; ++i) {
        const qreal x = roundHalfAway(rect.left() + rect.width() * i * step) + 0.5;
        result.emplace_back(x, rect.top(), x, rect.bottom());
    }
    for (int i = 1; i < n; ++i) {
        const qreal y = roundHalfAway(rect.top() + rect.height() * i * step) + 0.5;
        result.emplace_back(rect.left(), y, rect.right(), y);
    }
    return result;
}

void GridLines::draw(QPainter& painter) const {
    const std::vector<QLineF> all = lines();
    if (all.empty()) {
        return;
    }
    // Each 1-point line with butt caps covers exactly a 1-point-wide rectangle; filling those
    // takes the raster engine's fast path, where stroking with difference blending does not.
    const QPen pen = guidePen();
    const qreal half = pen.widthF() / 2;
    painter.save();
    prepareForGuides(painter, pen);
    for (const QLineF& line : all) {
        const QRectF band = line.dx() == 0
                                ? QRectF(line.x1() - half, line.y1(), 2 * half, line.dy())
                                : QRectF(line.x1(), line.y1() - half, line.dx(), 2 * half);
        painter.fillRect(band, pen.color());
    }
    painter.restore();
}

} // namespace orvane
