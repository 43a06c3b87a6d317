#pragma once

#include "design/Palette.h"

#include <QLabel>

namespace orvane::design {

// Plain text in one of the look's fonts and palette colours, following the appearance.
// Wraps when asked (its height then follows its width, never cut), otherwise one line.
class TextLabel : public QLabel {
    Q_OBJECT

public:
    TextLabel(const QString& text, const QFont& font, Token color, QWidget* parent = nullptr);

    Token color() const { return color_; }
    void setColor(Token color);

private:
    void applyColor();

    Token color_;
};

} // namespace orvane::design
