#pragma once

#include "design/Palette.h"

#include <QFont>
#include <QWidget>

namespace orvane::design {

// A short run of text, such as a number, whose digits all take the same width.
class NumberLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    NumberLabel(const QString& text, const QFont& font, Token color, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QFont font_;
    Token color_;
};

} // namespace orvane::design
