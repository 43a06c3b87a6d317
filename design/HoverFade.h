#pragma once

#include <QObject>
#include <QtGlobal>

class QVariantAnimation;
class QWidget;

namespace orvane::design {

// The eased hover state shared by the buttons: whether the pointer is over the control, and a
// progress from 0 (at rest) to 1 (hovering) that moves over the design's hover duration and
// repaints the owner at every step.
class HoverFade {
public:
    explicit HoverFade(QWidget* owner);

    bool hovering() const { return hovering_; }
    qreal progress() const { return progress_; }

    // Without animation the progress jumps to its end at once (used for still renders).
    void setHovering(bool hovering, bool animated = true);

private:
    QWidget* owner_;
    QVariantAnimation* animation_;
    bool hovering_ = false;
    qreal progress_ = 0;
};

} // namespace orvane::design
