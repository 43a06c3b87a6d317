#pragma once

#include "design/AF.h"

#include <QLabel>

namespace orvane {

// Plain text in one of the look's fonts and palette colours, following the appearance.
// Wraps when asked (its height then follows its width, never cut), otherwise one line.
class AFText : public QLabel {
    Q_OBJECT

public:
    AFText(const QString& text, const QFont& font, Token color, QWidget* parent = nullptr);

    Token color() const { return color_; }
    void setColor(Token color);

private:
    void applyColor();

    Token color_;
};

} // namespace orvane
