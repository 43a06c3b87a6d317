#include "design/Hairline.h"

#include "design/AF.h"
#include "design/Accessibility.h"

#include <QPainter>

namespace orvane {

Hairline::Hairline(QWidget* parent)
    : QWidget(parent) {
    setFixedHeight(static_cast<int>(AF::hairlineHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Accessibility::setDecorative(this, QAccessible::Separator);
}

QSize Hairline::sizeHint() const {
    return QSize(0, static_cast<int>(AF::hairlineHeight));
}

void Hairline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AF::color(AF::rule));
}

} // namespace orvane
