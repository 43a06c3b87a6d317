/*
 * Computes the eight corner ticks of a crop frame and strokes them. Positions follow the
 * rectangle's coordinates, while overshoot and length are added as plain offsets, unscaled.
 */
#include "screens/CropMarks.h"

#include "design/Palette.h"
#include "screens/StageMetrics.h"

#include <QPainter>

namespace orvane {

std::vector<QLineF> CropMarks::segments() const {
    const qreal o = overshoot;
    const qreal l = length;
    std::vector<QLineF> lines;
    lines.reserve(8);
    for (const bool bottom : {false, true}) {
        for (const bool right : {false, true}) {
            const qreal x = right ? rect.right() : rect.left();
            const qreal y = bottom ? rect.bottom() : rect.top();
            // Each direction points away from the rectangle: -1 on the left or top, +1 on the
            // right or bottom. e.g. rect left 10, top 20, overshoot 4, length 6: the top-left
            // horizontal tick runs from (6, 20) to (0, 20).
            const qreal outX = right ? 1 : -1;
            const qreal outY = bottom ? 1 : -1;
            lines.emplace_back(x + outX * o, y, x + outX * (o + l), y);
            lines.emplace_back(x, y + outY * o, x, y + outY * (o + l));
        }
    }
    return lines;
}

void CropMarks::draw(QPainter& painter) const {
    // Pen width and miter limit come from the stage constants; save and restore give the caller
    // back its painter state.
    QPen pen(design::Palette::color(design::Palette::foreground), stage::guideWidth);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(stage::guideMiterLimit);
    painter.save();
    painter.setPen(pen);
    const std::vector<QLineF> lines = segments();
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    painter.restore();
}

} // namespace orvane
