/*
 * A full-width rule of the hairline height, filled edge to edge in the palette's rule colour and
 * marked for accessibility as a decorative separator.
 */
#include "design/Hairline.h"

#include "design/Accessibility.h"
#include "design/Metrics.h"
#include "design/Palette.h"

#include <QPainter>

namespace orvane::design {

Hairline::Hairline(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(static_cast<int>(Metrics::hairlineHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Accessibility::setDecorative(this, QAccessible::Separator);
}

QSize Hairline::sizeHint() const {
    // A width hint of 0 leaves the width to the layout through the Expanding policy.
    return QSize(0, static_cast<int>(Metrics::hairlineHeight));
}

void Hairline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::color(Palette::rule));
}

} // namespace orvane::design
