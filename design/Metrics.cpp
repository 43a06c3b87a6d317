/*
 * Picks the shared border width from a device pixel ratio. The ratio comes from the painter's
 * device when there is one, and otherwise from the primary screen.
 */
#include "design/Metrics.h"

#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>

namespace orvane::design::Metrics {

qreal lineWidthForRatio(std::optional<qreal> devicePixelRatio) {
    if (!devicePixelRatio || *devicePixelRatio >= 2.0) {
        return 1.5;
    }
    return 1.0;
}

qreal lineWidth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the ratio is unknown, which gives the 1.5 width.
    return lineWidthForRatio(screen ? std::optional(screen->devicePixelRatio()) : std::nullopt);
}

qreal lineWidth(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    // An inactive painter has no engine, so the screen's ratio is used instead.
    if (!engine || !engine->paintDevice()) {
        return lineWidth();
    }
    return lineWidthForRatio(engine->paintDevice()->devicePixelRatioF());
}

} // namespace orvane::design::Metrics
