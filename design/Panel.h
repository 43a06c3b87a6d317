#pragma once

#include "design/Palette.h"

#include <QWidget>

namespace orvane::design {

// A framed panel around whatever is laid out in it: a rounded fill behind the content and the
// same outline stroked over it, inside the edge.
class Panel : public QWidget {
    Q_OBJECT

public:
    Panel(Token fill, Token border, qreal radius, QWidget* parent = nullptr);

    Token fill() const { return fill_; }
    Token border() const { return border_; }
    qreal radius() const { return radius_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    class Border;

    Token fill_;
    Token border_;
    qreal radius_;
    Border* borderOverlay_ = nullptr;
};

} // namespace orvane::design
