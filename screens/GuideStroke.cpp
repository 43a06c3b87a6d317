/*
 * Builds the snapping guides' pen from the stage metrics and readies a painter to draw it with
 * difference blending.
 */
#include "screens/GuideStroke.h"

#include "screens/StageMetrics.h"

#include <QPainter>

namespace orvane {

QPen guidePen() {
    QColor white(Qt::white);
    white.setAlphaF(stage::guideOpacity);
    QPen pen(white, stage::guideWidth);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(stage::guideMiterLimit);
    return pen;
}

void prepareForGuides(QPainter& painter, const QPen& pen) {
    painter.setPen(pen);
    // The mode stays set afterwards, so callers wrap this in save() and restore().
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
}

} // namespace orvane
