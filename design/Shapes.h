#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QSize>
#include <functional>

class QPainter;

namespace orvane::design::Shapes {

// A rounded rectangle whose corners ease into the straight sides (continuous curvature)
// instead of meeting them as quarter circles.
QPainterPath continuousRect(const QRectF& rect, qreal radius);

// Strokes the outline of a continuous rounded rectangle inside its edge, so the shape never
// grows by its border: butt caps, miter joins, miter limit 10, no dash.
void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color,
                  qreal width);

// Draws with `draw` at `opacity` as one layer, so that overlapping parts (a border over a fill,
// text over both) do not show through one another; at full opacity it draws directly.
void paintFaded(QPainter& painter, QSize size, qreal opacity,
                const std::function<void(QPainter&)>& draw);

// The device pixel ratio of what the painter draws on now.
qreal deviceRatio(const QPainter& painter);

// The colour a fraction `t` of the way from `from` to `to`, alpha included.
QColor mix(const QColor& from, const QColor& to, qreal t);

// `color` with its alpha set to zero: a transparent fill that fades from or to that colour.
QColor clear(const QColor& color);

} // namespace orvane::design::Shapes
