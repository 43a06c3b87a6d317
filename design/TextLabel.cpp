/*
 * A plain-text label that takes both its text colours from one palette token. It re-resolves that
 * token on every scheme change and on setColor, so markup in the text shows literally.
 */
#include "design/TextLabel.h"

#include "design/Palette.h"
#include "design/Theme.h"

namespace orvane::design {

TextLabel::TextLabel(const QString& text, const QFont& font, Token color, QWidget* parent)
    : QLabel(text, parent)
    , color_(color) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    connect(&Theme::instance(), &Theme::schemeChanged, this, &TextLabel::applyColor);
    applyColor();
}

void TextLabel::setColor(Token color) {
    color_ = color;
    applyColor();
}

void TextLabel::applyColor() {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Palette::color(color_));
    // Text as well as WindowText, for styles that draw label text in the Text role.
    p.setColor(QPalette::Text, Palette::color(color_));
    setPalette(p);
}

} // namespace orvane::design
