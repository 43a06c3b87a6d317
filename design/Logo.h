#pragma once

#include "design/Palette.h"

#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QWidget>
#include <array>

namespace orvane::design {

// The logo, drawn in code: a tilted instant-photo card in the foreground, its picture in the
// accent, and a signature in the background colour across the card's lower margin. A square
// `size` points on a side.
class Logo : public QWidget {
    Q_OBJECT

public:
    explicit Logo(qreal size, QWidget* parent = nullptr);

    qreal markSize() const { return size_; }

    // The logo's outlines are designed on a square of this side.
    static constexpr qreal designSide = 1024;

    struct Layer {
        QPainterPath path; // in design units, with its fill rule
        Token fill;
        QString data; // the outline as SVG path data
    };
    // The card, the picture and the signature, in drawing order.
    static const std::array<Layer, 3>& layers();
    // The layer's outline scaled to a logo `size` points on a side, origin top left.
    static QPainterPath scaled(const Layer& layer, qreal size);

    // Draws the logo with its top-left corner at `origin`, in the appearance in effect. Below
    // 64 device pixels on a side the signature is drawn as a simple line that stays whole.
    static void paint(QPainter& painter, QPointF origin, qreal size);
    // The same in the colours of one appearance.
    static void paint(QPainter& painter, QPointF origin, qreal size, ColorScheme scheme);

    // The application's icon: the logo in its light colours, whatever the window's appearance,
    // so that it matches the icon the desktop shows for the installed application.
    static QImage iconImage(int side);
    static QIcon icon();
    // The icon as a scalable SVG document on the logo's design square.
    static QString iconSVG();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal size_;
};

} // namespace orvane::design
