#include "design/Brand.h"

#include "design/AF.h"
#include "design/Accessibility.h"
#include "design/Font.h"
#include "design/PolaroidMark.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvane {

Brand::Brand(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::setRole(this, QAccessible::StaticText);
    setAccessibleName(name());
}

Brand::Geometry Brand::geometry() const {
    const QFontMetricsF metrics(Font::afBrand());
    const qreal side = AF::size::brandMarkSide;
    const qreal middle = height() / 2.0;
    return {QRectF(0, middle - side / 2, side, side),
            QPointF(side + AF::size::brandSpacing,
                    middle + (metrics.ascent() - metrics.descent()) / 2)};
}

QSize Brand::sizeHint() const {
    const QFontMetricsF metrics(Font::afBrand());
    const qreal width =
        AF::size::brandMarkSide + AF::size::brandSpacing + metrics.horizontalAdvance(name());
    const qreal height = std::max(AF::size::brandMarkSide, metrics.height());
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void Brand::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Geometry g = geometry();
    PolaroidMark::paint(painter, g.mark.topLeft(), g.mark.width());
    painter.setFont(Font::afBrand());
    painter.setPen(AF::color(AF::ink));
    painter.drawText(g.nameOrigin, name());
}

} // namespace orvane
