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
    painter.save();
    prepareForGuides(painter, guidePen());
    painter.drawLines(all.data(), static_cast<int>(all.size()));
    painter.restore();
}

} // namespace orvane
