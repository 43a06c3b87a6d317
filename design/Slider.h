#pragma once

#include <QSlider>

namespace orvane::design {

// The platform slider, small and tinted with the accent: a thin track filled up to the knob.
// A click on the track moves the knob there; the slider counts as down from the press on, so
// that the start of the drag is reported before the jump.
class Slider : public QSlider {
    Q_OBJECT

public:
    explicit Slider(QWidget* parent = nullptr);

    // Where the knob is drawn for the current value.
    QRectF knobRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void draw(QPainter& painter) const;
};

} // namespace orvane::design
