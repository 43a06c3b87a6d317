/*
 * Draws the brand lockup, the logo mark followed by the name in the brand font. geometry computes
 * the mark's square and the name's baseline origin, which paintEvent draws from, and sizeHint adds
 * up the same pieces; the size policy fixes the widget at that hint.
 */
#include "design/Brand.h"

#include "design/Accessibility.h"
#include "design/Font.h"
#include "design/Logo.h"
#include "design/Metrics.h"
#include "design/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvane::design {

Brand::Brand(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::setRole(this, QAccessible::StaticText);
    setAccessibleName(name());
}

Brand::Geometry Brand::geometry() const {
    const QFontMetricsF metrics(Font::brand());
    const qreal side = Metrics::brandMarkSide;
    // Both parts are centred on the widget's vertical middle: the mark directly, and the text by
    // putting the baseline half of ascent minus descent below the middle, so the glyphs' visual
    // centre lines up with the mark's.
    const qreal middle = height() / 2.0;
    return {
        QRectF(0, middle - side / 2, side, side),
        QPointF(side + Metrics::brandSpacing, middle + (metrics.ascent() - metrics.descent()) / 2)};
}

QSize Brand::sizeHint() const {
    const QFontMetricsF metrics(Font::brand());
    const qreal width =
        Metrics::brandMarkSide + Metrics::brandSpacing + metrics.horizontalAdvance(name());
    // Tall enough for whichever is taller, the mark or a line of the brand font.
    const qreal height = std::max(Metrics::brandMarkSide, metrics.height());
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void Brand::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Geometry g = geometry();
    Logo::paint(painter, g.mark.topLeft(), g.mark.width());
    painter.setFont(Font::brand());
    painter.setPen(Palette::color(Palette::foreground));
    painter.drawText(g.nameOrigin, name());
}

} // namespace orvane::design
