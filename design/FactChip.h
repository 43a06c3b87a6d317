#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

namespace orvane::design {

// One fact about the photo in a capsule of the subtle fill: a small symbol and a line of text.
// Narrower than its natural size, the text ends in an ellipsis; never narrower than the symbol
// and the ellipsis, so that no glyph is ever cut.
class FactChip : public QWidget {
    Q_OBJECT

public:
    FactChip(const QString& symbol, const QString& text, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    QString text() const { return text_; }
    // What is drawn at the chip's width: the whole text, or its beginning and an ellipsis.
    QString shownText() const;
    void setFact(const QString& symbol, const QString& text);

    struct Geometry {
        QRectF symbol; // the symbol's square
        QRectF text;   // the text's line
        QSizeF size;   // the whole capsule
    };
    Geometry geometry() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QString text_;
};

} // namespace orvane::design
