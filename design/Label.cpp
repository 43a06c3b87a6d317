/*
 * A fixed-size label that draws its text upper-cased in one shared, tracked label font, in a
 * palette colour, at reduced opacity when disabled. Its size hint measures exactly the upper-cased
 * text, so setText must refresh the geometry as well as repaint.
 */
#include "design/Label.h"

#include "design/Accessibility.h"
#include "design/Font.h"
#include "design/Metrics.h"
#include "design/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace orvane::design {

Label::Label(const QString& text, Token color, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , color_(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::setRole(this, QAccessible::StaticText);
}

void Label::setText(const QString& text) {
    // Unchanged text returns early, with no relayout, repaint or accessibility notice.
    if (text == text_) {
        return;
    }
    text_ = text;
    updateGeometry();
    update();
    Accessibility::textChanged(this);
}

QString Label::shownText() const {
    return text_.toUpper();
}

void Label::setColor(Token color) {
    color_ = color;
    update();
}

const QFont& Label::font() {
    // Made on the first call and shared by every label.
    static const QFont font = Font::make(FontStyle::label, Metrics::labelTracking);
    return font;
}

QSize Label::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Both sides round up, so fractional text is never cut: an advance of 41.2 asks for 42.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(shownText()))),
                 static_cast<int>(std::ceil(metrics.height())));
}

void Label::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : Metrics::disabledOpacity);
    painter.setFont(font());
    painter.setPen(Palette::color(color_));
    // Vertically centred, so a label taller than its hint keeps the text in the middle.
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

} // namespace orvane::design
