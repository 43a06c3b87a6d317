/*
 * A horizontal QSlider with its own painting and keyboard handling. A shared proxy style makes the
 * platform's handle the size of the drawn knob and makes a left click jump there; knobRect reads
 * the handle position back from that style. Arrow and page keys emit stepRequested with a signed
 * step instead of changing the value. ShortcutOverride is claimed for those keys.
 */
#include "design/Slider.h"

#include "design/FocusRing.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QApplication>
#include <QKeyEvent>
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
        // Length and thickness both equal the knob's diameter, so the handle rect the style
        // reports matches the circle drawn.
        if (metric == PM_SliderLength || metric == PM_SliderThickness ||
            metric == PM_SliderControlThickness) {
            return static_cast<int>(Metrics::sliderKnob);
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // A left click sets the value at the click point instead of paging toward it.
        if (hint == SH_Slider_AbsoluteSetButtons) {
            return Qt::LeftButton;
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

QStyle* sliderStyle() {
    // Owned by the application, so it goes away with it.
    static QPointer<QStyle> style;
    // QPointer turns null once the application deletes the style, so a later call builds a new
    // one.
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
    // Repaints as the mouse enters and leaves, for the hover outline.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

QRectF Slider::knobRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const qreal d = Metrics::sliderKnob;
    // The +0.5 moves the handle's integer centre pixel to that pixel's middle.
    return QRectF(handle.center().x() + 0.5 - d / 2, height() / 2.0 - d / 2, d, d);
}

bool Slider::takes(const QKeyEvent& event) {
    // Chords with Control, Alt or Meta are left for shortcuts; Shift alone is taken.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    switch (event.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

bool Slider::event(QEvent* event) {
    // Accepting ShortcutOverride for a taken key makes it arrive here as a key press instead of
    // triggering a shortcut.
    if (event->type() == QEvent::ShortcutOverride && takes(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QSlider::event(event);
}

void Slider::keyPressEvent(QKeyEvent* event) {
    if (!takes(*event)) {
        QSlider::keyPressEvent(event);
        return;
    }
    const int step = (event->modifiers() & Qt::ShiftModifier) ? 10 : 1;
    // Left is less, as the track fills from the left, unless the layout runs right to left.
    const int left = isRightToLeft() ? step : -step;
    switch (event->key()) {
    case Qt::Key_Left:
        Q_EMIT stepRequested(left);
        break;
    case Qt::Key_Right:
        Q_EMIT stepRequested(-left);
        break;
    case Qt::Key_Up:
        Q_EMIT stepRequested(step);
        break;
    case Qt::Key_Down:
        Q_EMIT stepRequested(-step);
        break;
    case Qt::Key_PageUp:
        Q_EMIT stepRequested(10);
        break;
    case Qt::Key_PageDown:
        Q_EMIT stepRequested(-10);
        break;
    default:
        // Home and End go to QSlider, which sets the value itself rather than emitting
        // stepRequested.
        QSlider::keyPressEvent(event); // Home and End
        return;
    }
    event->accept();
}

QSize Slider::sizeHint() const {
    // The extra 4 points are the room kept about the knob for the focus ring.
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
    // Insetting the track by the knob's radius keeps the knob whole at either end.
    const QRectF track(r, height() / 2.0 - t / 2, width() - 2 * r, t);
    painter.fillPath(Shapes::continuousRect(track, t / 2), Palette::color(Palette::rule));
    // The accent fills up to the knob's centre, so it ends under the knob.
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
    // Inset by half the line, so the stroke stays inside the knob's circle.
    painter.drawEllipse(knob.adjusted(line / 2, line / 2, -line / 2, -line / 2));
    if (FocusRing::shows(*this)) {
        // Round the knob, in the room the slider keeps about it.
        const qreal ring = Metrics::focusRingWidth;
        painter.setPen(QPen(FocusRing::color(), ring));
        // Outset by half the ring width, so the ring's inner edge meets the knob's outer edge.
        painter.drawEllipse(knob.adjusted(-ring / 2, -ring / 2, ring / 2, ring / 2));
    }
}

} // namespace orvane::design
