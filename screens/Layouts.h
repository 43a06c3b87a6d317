#pragma once

#include "design/Metrics.h"

#include <QBoxLayout>
#include <QWidget>

namespace orvane {

// A design size in points as a layout takes it: the sizes are whole points already.
inline int points(qreal value) {
    return static_cast<int>(value);
}

// Primary and secondary buttons keep this room above and below their face for the hover lift;
// layouts around them take it out of their padding and spacing so that the faces sit where the
// design puts them.
inline constexpr int buttonLiftRoom = static_cast<int>(design::Metrics::buttonLift);

// A vertical or horizontal layout on `owner` without margins of its own.
inline QVBoxLayout* column(QWidget* owner, qreal spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(points(spacing));
    return layout;
}

inline QHBoxLayout* row(QWidget* owner, qreal spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(points(spacing));
    return layout;
}

} // namespace orvane
