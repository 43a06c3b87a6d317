/*
 * A fixed-size label that draws its text upper-cased in one shared font, at reduced opacity when
 * disabled. Its font, tracking, disabled opacity and colour come through AF's members. The size
 * hint measures the upper-cased text, so setText refreshes the geometry as well as repainting.
 */
#include "design/Label_.h"

#include "design/Accessibility.h"
#include "design/Font.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace orvane {

Label_::Label_(const QString& text, Token color, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , color_(color) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::setRole(this, QAccessible::StaticText);
}

void Label_::setText(const QString& text) {
    // The same text returns early, with no layout, repaint or accessibility notice.
    if (text == text_) {
        return;
    }
    text_ = text;
    updateGeometry();
    update();
    Accessibility::textChanged(this);
}

QString Label_::shownText() const {
    return text_.toUpper();
}

void Label_::setColor(Token color) {
    color_ = color;
    update();
}

const QFont& Label_::font() {
    // Made on the first call and shared by every instance.
    static const QFont font = Font::make(AF::font::label, AF::size::labelTracking);
    return font;
}

QSize Label_::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Both sides round up so fractional text is never cut: a width of 41.2 becomes 42.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(shownText()))),
                 static_cast<int>(std::ceil(metrics.height())));
}

void Label_::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(isEnabled() ? 1.0 : AF::disabledOpacity);
    painter.setFont(font());
    painter.setPen(AF::color(color_));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

} // namespace orvane
