#pragma once

#include <QSlider>

class QKeyEvent;

namespace orvane::design {

// The platform slider, small and tinted with the accent: a thin track filled up to the knob.
// A click on the track moves the knob there; the slider counts as down from the press on, so
// that the start of the drag is reported before the jump. Focused, it keeps its keys from the
// window's shortcuts and keys; the arrows and Page Up and Down ask its owner for steps of the
// value it stands for, Home and End go to the ends.
class Slider : public QSlider {
    Q_OBJECT

public:
    explicit Slider(QWidget* parent = nullptr);

    // Where the knob is drawn for the current value.
    QRectF knobRect() const;

    // Whether a focused slider takes this key before the window's shortcuts and keys do.
    static bool takes(const QKeyEvent& event);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // An arrow (one step, ten with Shift) or Page Up or Down (ten), up or right positive.
    void stepRequested(int steps);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void draw(QPainter& painter) const;
};

} // namespace orvane::design
