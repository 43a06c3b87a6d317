/*
 * Draws a capsule track, with a capsule fill whose width is the progress bounded to 0 to 1. It
 * exposes that share to accessibility as a rounded percentage. setProgress stores the raw value;
 * geometry and shown do the bounding. It repaints whenever Theme reports a scheme change, since
 * its colours are resolved at paint time.
 */
#include "design/ProgressBar.h"

#include "design/Accessibility.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"
#include "design/Theme.h"

#include <QAccessible>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvane::design {
namespace {

int barHeight() {
    return static_cast<int>(Metrics::progressBarHeight);
}

// A capsule: a narrow fill keeps its rounded ends by rounding with half its shorter side.
QPainterPath capsule(const QRectF& rect) {
    // For a 40 by 4 fill the radius is 2; for a 1 by 4 sliver it is 0.5.
    return Shapes::continuousRect(rect, std::min(rect.width(), rect.height()) / 2);
}

} // namespace

ProgressBar::ProgressBar(QWidget* parent)
    : QWidget(parent) {
    Accessibility::setRole(this, QAccessible::ProgressBar);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Progress"));
    connect(&Theme::instance(), &Theme::schemeChanged, this, qOverload<>(&QWidget::update));
}

void ProgressBar::setProgress(double progress) {
    if (progress == progress_) {
        return;
    }
    progress_ = progress;
    // For example, 0.456 is described as 46% and 1.7 as 100%.
    setAccessibleDescription(QStringLiteral("%1%").arg(std::lround(shown(progress) * 100)));
    update();
}

ProgressBar::Geometry ProgressBar::geometry(const QRectF& rect, double progress) {
    const double part = shown(progress);
    QRectF fill = rect;
    fill.setWidth(rect.width() * part);
    // A zero share yields an empty rect, so paintEvent skips the fill.
    return {rect, part > 0 ? fill : QRectF()};
}

double ProgressBar::shown(double progress) {
    // NaN counts as nothing done.
    return progress > 0 ? std::min(progress, 1.0) : 0.0;
}

QSize ProgressBar::sizeHint() const {
    return {100, barHeight()};
}

QSize ProgressBar::minimumSizeHint() const {
    return {0, barHeight()};
}

void ProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Geometry g = geometry(rect(), progress_);
    painter.fillPath(capsule(g.track), Palette::color(Palette::subtleFill));
    if (!g.fill.isEmpty()) {
        painter.fillPath(capsule(g.fill), Palette::color(Palette::progressFill));
    }
}

} // namespace orvane::design
