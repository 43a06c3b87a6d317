#pragma once

#include "design/AF.h"

#include <QWidget>

namespace orvane {

// A small-caps section label: the text in capitals, tracked out, never wrapped or cut.
class Label_ : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    explicit Label_(const QString& text, Token color = AF::muted, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // What is drawn: the text in upper case.
    QString shownText() const;
    Token color() const { return color_; }
    void setColor(Token color);

    static const QFont& font(); // Font::afLabel tracked by 1.1 points

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Token color_;
};

} // namespace orvane
