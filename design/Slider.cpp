#include "design/Slider.h"

#include "design/FocusRing.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionSlider>
#include <cmath>

namespace orvane::design {
namespace {

// Makes the platform's slider geometry match the knob drawn here, and a click jump to its place.
class SliderStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_SliderLength || metric == PM_SliderThickness ||
            metric == PM_SliderControlThickness) {
            return static_cast<int>(Metrics::sliderKnob);
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_Slider_AbsoluteSetButtons) {
            return Qt::LeftButton;
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QStyle* sliderStyle() {
    // Owned by the application, so it goes away with it.
    static QPointer<QStyle> style;
    if (!style) {
        style = new SliderStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

} // namespace

Slider::Slider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent) {
    setStyle(sliderStyle());
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

QRectF Slider::knobRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const qreal d = Metrics::sliderKnob;
    return QRectF(handle.center().x() + 0.5 - d / 2, height() / 2.0 - d / 2, d, d);
}

QSize Slider::sizeHint() const {
    return QSize(160, static_cast<int>(Metrics::sliderKnob) + 4);
}

QSize Slider::minimumSizeHint() const {
    return QSize(static_cast<int>(Metrics::sliderKnob) * 3, sizeHint().height());
}

void Slider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Shapes::paintFaded(painter, size(), isEnabled() ? 1.0 : Metrics::disabledOpacity,
                       [this](QPainter& p) { draw(p); });
}

void Slider::mousePressEvent(QMouseEvent* event) {
    // The platform moves the value to the click first and only then reports the press, which
    // would make the jump a change of its own outside the drag.
    if (event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton) {
        setSliderDown(true);
    }
    QSlider::mousePressEvent(event);
}

void Slider::mouseReleaseEvent(QMouseEvent* event) {
    QSlider::mouseReleaseEvent(event);
    // Also when the platform took the press for nothing (an empty range).
    if (isSliderDown() && !(event->buttons() & Qt::LeftButton)) {
        setSliderDown(false);
    }
}

void Slider::draw(QPainter& painter) const {
    const QRectF knob = knobRect();
    const qreal t = Metrics::sliderTrack;
    const qreal r = Metrics::sliderKnob / 2;
    const QRectF track(r, height() / 2.0 - t / 2, width() - 2 * r, t);
    painter.fillPath(Shapes::continuousRect(track, t / 2), Palette::color(Palette::rule));
    const QRectF filled(track.left(), track.top(), knob.center().x() - track.left(), t);
    painter.fillPath(Shapes::continuousRect(filled, t / 2), Palette::color(Palette::accent));
    QPainterPath circle;
    circle.addEllipse(knob);
    painter.fillPath(circle,
                     Palette::color(isSliderDown() ? Palette::subtleFill : Palette::surface));
    const qreal line = Metrics::lineWidth(painter);
    painter.setPen(
        QPen(Palette::color(underMouse() || isSliderDown() ? Palette::accent : Palette::foreground),
             line));
    painter.drawEllipse(knob.adjusted(line / 2, line / 2, -line / 2, -line / 2));
    if (FocusRing::shows(*this)) {
        // Round the knob, in the room the slider keeps about it.
        const qreal ring = Metrics::focusRingWidth;
        painter.setPen(QPen(FocusRing::color(), ring));
        painter.drawEllipse(knob.adjusted(-ring / 2, -ring / 2, ring / 2, ring / 2));
    }
}

} // namespace orvane::design
