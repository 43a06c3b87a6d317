/*
 * A plain-text label whose colour is a token: applyColor writes that token's colour into the
 * palette's WindowText and Text roles at construction, on setColor and on every theme scheme
 * change.
 */
#include "design/AFText.h"

#include "design/Theme.h"

namespace orvane {

AFText::AFText(const QString& text, const QFont& font, Token color, QWidget* parent)
    : QLabel(text, parent)
    , color_(color) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    connect(&Theme::instance(), &Theme::schemeChanged, this, &AFText::applyColor);
    applyColor();
}

void AFText::setColor(Token color) {
    color_ = color;
    applyColor();
}

void AFText::applyColor() {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, AF::color(color_));
    p.setColor(QPalette::Text, AF::color(color_));
    setPalette(p);
}

} // namespace orvane
