/*
 * Draws two dashed guide lines crossing at the centre of rect, each snapped to the middle of a
 * pixel.
 */
#include "screens/CenterLines.h"

#include "engine/PlacementGeometry.h"
#include "screens/GuideStroke.h"
#include "screens/StageMetrics.h"

#include <QPainter>

namespace orvane {

std::array<QLineF, 2> CenterLines::lines() const {
    using geometry::roundHalfAway;
    // Worked example: a centre x of 100.5 rounds to 101, giving 101.5, so a 1-point line covers
    // one whole pixel column instead of halves of two.
    const qreal x = roundHalfAway(rect.center().x()) + 0.5;
    const qreal y = roundHalfAway(rect.center().y()) + 0.5;
    return {QLineF(x, rect.top(), x, rect.bottom()), QLineF(rect.left(), y, rect.right(), y)};
}

void CenterLines::draw(QPainter& painter) const {
    QPen pen = guidePen();
    // Qt counts dashes in pen widths; the width is 1 point, so these are points.
    pen.setDashPattern(
        {stage::centerDashOn / stage::guideWidth, stage::centerDashOff / stage::guideWidth});
    const std::array<QLineF, 2> both = lines();
    // save and restore keep the guide pen and settings from reaching the caller's later drawing.
    painter.save();
    prepareForGuides(painter, pen);
    painter.drawLines(both.data(), static_cast<int>(both.size()));
    painter.restore();
}

} // namespace orvane
