/*
 * Moves a hover progress between 0 and 1 with an animation owned by the widget, eased out-cubic
 * over the hover duration. The widget is repainted at each value so its paint code can read
 * progress().
 */
#include "design/HoverFade.h"

#include "design/Metrics.h"

#include <QVariantAnimation>
#include <QWidget>

namespace orvane::design {

HoverFade::HoverFade(QWidget* owner)
    : owner_(owner)
    , animation_(new QVariantAnimation(owner)) {
    animation_->setDuration(Motion::hoverDurationMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation_, &QVariantAnimation::valueChanged, owner,
                     [this](const QVariant& value) {
                         progress_ = value.toReal();
                         owner_->update();
                     });
}

void HoverFade::setHovering(bool hovering, bool animated) {
    hovering_ = hovering;
    // Stopping first and starting from the current progress turns a fade around smoothly: leaving
    // at 0.4 animates from 0.4 down to 0.
    animation_->stop();
    const qreal target = hovering ? 1.0 : 0.0;
    if (!animated) {
        progress_ = target;
        owner_->update();
        return;
    }
    animation_->setStartValue(progress_);
    animation_->setEndValue(target);
    animation_->start();
}

} // namespace orvane::design
