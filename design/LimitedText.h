#pragma once

#include "design/Palette.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace orvane::design {

// Text that wraps onto at most a few lines and, when it needs more, is cut with an ellipsis:
// in the middle, so that a long path keeps its beginning and its file name, or at the end.
// Wraps at spaces where it can and anywhere else where it must, as paths have few spaces.
class LimitedText : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

public:
    LimitedText(const QString& text, const QFont& font, Token color, int maxLines,
                Qt::TextElideMode elide = Qt::ElideMiddle, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    Token color() const { return color_; }
    void setColor(Token color);
    int maxLines() const { return maxLines_; }

    // What is drawn at `width`: the whole text, or the text cut to fit.
    QString shownText(int width) const;
    QString shownText() const { return shownText(width()); }
    // The lines `shownText(width)` takes at that width.
    int lineCount(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int linesAt(const QString& text, qreal width) const;
    bool fits(const QString& text, qreal width) const;
    QString cut(int keep) const;

    QString text_;
    QFont font_;
    Token color_;
    int maxLines_;
    Qt::TextElideMode elide_;
};

} // namespace orvane::design
