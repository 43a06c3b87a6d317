/*
 * Paints a faint full ring and a 100-degree arc in a palette colour. A looping animation turns the
 * arc once every 900 ms. Showing the widget starts the turn and hiding stops it, so a hidden
 * spinner costs no timer. The colour is resolved at each paint, and a scheme change triggers a
 * repaint.
 */
#include "design/Spinner.h"

#include "design/Accessibility.h"
#include "design/Palette.h"
#include "design/Theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace orvane::design {
namespace {

constexpr int turnMs = 900;
constexpr qreal arcDegrees = 100;
constexpr qreal strokeWidth = 2;
constexpr qreal trackAlpha = 0.2;

} // namespace

Spinner::Spinner(Token tint, QWidget* parent)
    : QWidget(parent)
    , tint_(tint)
    , turn_(new QVariantAnimation(this)) {
    setFixedSize(side, side);
    // The words beside it say what is going on.
    Accessibility::setDecorative(this, QAccessible::Animation);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(turnMs);
    // Endless loop, ended only by hideEvent.
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle_ = value.toReal();
        update();
    });
    connect(&Theme::instance(), &Theme::schemeChanged, this, qOverload<>(&QWidget::update));
}

Spinner::~Spinner() = default;

bool Spinner::spinning() const {
    return turn_->state() == QAbstractAnimation::Running;
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    turn_->start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    turn_->stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the stroke plus half a pixel keeps the antialiased stroke inside the square. On the
    // 16-pixel side that is 1.5 on each edge, so the ring is 13 by 13.
    const qreal inset = strokeWidth / 2 + 0.5;
    const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QColor color = Palette::color(tint_);
    QColor track = color;
    track.setAlphaF(trackAlpha);
    painter.setPen(QPen(track, strokeWidth));
    painter.drawEllipse(ring);
    QPen pen(color, strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts sixteenths of a degree, anticlockwise from three o'clock.
    const qreal start = 90 - angle_;
    // The negative span draws clockwise from the start. At angle_ 90 the start is 0, three
    // o'clock, and the arc runs 100 degrees clockwise from there.
    painter.drawArc(ring, static_cast<int>(start * 16), static_cast<int>(-arcDegrees * 16));
}

} // namespace orvane::design
