#include "screens/GuideStroke.h"

#include "design/AF.h"

#include <QPainter>

namespace orvane {

QPen guidePen() {
    QColor white(Qt::white);
    white.setAlphaF(AF::stage::guideOpacity);
    QPen pen(white, AF::stage::guideWidth);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(AF::stage::guideMiterLimit);
    return pen;
}

void prepareForGuides(QPainter& painter, const QPen& pen) {
    painter.setPen(pen);
    painter.setCompositionMode(QPainter::CompositionMode_Difference);
}

} // namespace orvane
