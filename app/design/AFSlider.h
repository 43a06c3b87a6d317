#pragma once

#include <QSlider>

namespace orvane {

// The platform slider, small and tinted with the accent: a thin track filled up to the knob.
// A click on the track moves the knob there.
class AFSlider : public QSlider {
    Q_OBJECT

public:
    explicit AFSlider(QWidget* parent = nullptr);

    // Where the knob is drawn for the current value.
    QRectF knobRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void draw(QPainter& painter) const;
};

} // namespace orvane
