#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

namespace orvane::design::Icons {

// The side of the square the outlines are drawn in.
inline constexpr qreal designSide = 24;

// The filled outline of a symbol, by name ("questionmark", "sun.max", "moon",
// "checkmark.circle.fill", "arrow.right.circle", "exclamationmark.triangle.fill",
// "aspectratio", "doc", "camera", "calendar"), in a 24 by 24 square; empty for any other name.
QPainterPath outline(const QString& symbol);

// Whether `symbol` names one of the drawn symbols.
bool exists(const QString& symbol);

// Fills the symbol scaled to fit `box`, centred, in `color`, anti-aliased.
void paint(QPainter& painter, const QRectF& box, const QString& symbol, const QColor& color);

} // namespace orvane::design::Icons
