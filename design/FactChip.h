#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

namespace orvane::design {

// One fact about the photo in a capsule of the subtle fill: a small symbol and a line of text, held
// at its natural size (never compressed or cut).
class FactChip : public QWidget {
    Q_OBJECT

public:
    FactChip(const QString& symbol, const QString& text, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    QString text() const { return text_; }
    void setFact(const QString& symbol, const QString& text);

    struct Geometry {
        QRectF symbol; // the symbol's square
        QRectF text;   // the text's line
        QSizeF size;   // the whole capsule
    };
    Geometry geometry() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QString text_;
};

} // namespace orvane::design
