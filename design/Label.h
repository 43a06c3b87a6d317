#pragma once

#include "design/Palette.h"

#include <QWidget>

namespace orvane::design {

// A small-caps section label: the text in capitals, tracked out, never wrapped or cut.
class Label : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    explicit Label(const QString& text, Token color = Palette::secondaryForeground,
                   QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // What is drawn: the text in upper case.
    QString shownText() const;
    Token color() const { return color_; }
    void setColor(Token color);

    static const QFont& font(); // Font::label tracked by 1.1 points

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Token color_;
};

} // namespace orvane::design
