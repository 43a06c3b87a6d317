/*
 * Draws a fixed-size run of text in one font and palette colour; sizeHint and paintEvent both go
 * through TabularText, so the measured width and the drawn width agree.
 */
#include "design/NumberLabel.h"

#include "design/Accessibility.h"
#include "design/Font.h"
#include "design/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace orvane::design {

NumberLabel::NumberLabel(const QString& text, const QFont& font, Token color, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , font_(font)
    , color_(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::setRole(this, QAccessible::StaticText);
}

void NumberLabel::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    // The width follows the text, so the layout must ask for sizeHint again.
    updateGeometry();
    update();
    Accessibility::textChanged(this);
}

QSize NumberLabel::sizeHint() const {
    const QFontMetricsF metrics(font_);
    return QSize(static_cast<int>(std::ceil(TabularText::width(font_, text_))),
                 static_cast<int>(std::ceil(metrics.height())));
}

void NumberLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Palette::color(color_));
    // The baseline sits one ascent below the top, so the glyphs start at the widget's top edge.
    TabularText::draw(painter, QPointF(0, QFontMetricsF(font_).ascent()), font_, text_);
}

} // namespace orvane::design
