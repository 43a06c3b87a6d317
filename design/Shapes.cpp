/*
 * Free drawing helpers: a rounded-rectangle path with eased corners, an inside stroke of that
 * path, a fade, and two colour helpers. The fade renders into an offscreen layer at the device
 * pixel ratio, then composites the layer at reduced opacity. strokeInside and paintFaded save and
 * restore the painter, so the caller's pen, brush and opacity come back unchanged.
 */
#include "design/Shapes.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <algorithm>

namespace orvane::design::Shapes {
namespace {

// How far along each side a corner's curve reaches, and where its control points sit, as
// multiples of the radius; chosen so the corner reads as the given radius with a smooth start.
constexpr qreal reach = 1.28;
constexpr qreal handle = 0.62;

} // namespace

QPainterPath continuousRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    if (rect.isEmpty()) {
        return path;
    }
    // The radius is held between 0 and half the shorter side: a 20 by 10 rect with radius 8 gets
    // 5.
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    // The curve's reach is capped too. Radius 5 would reach 6.4 but is cut to 5 in that rect,
    // putting the control points 5 - 3.1 = 1.9 from the corner.
    const qreal a = std::min(r * reach, std::min(rect.width(), rect.height()) / 2);
    const qreal c = a - r * handle; // control points, measured from the corner
    const qreal l = rect.left(), t = rect.top(), rr = rect.right(), b = rect.bottom();
    path.moveTo(l + a, t);
    path.lineTo(rr - a, t);
    path.cubicTo(rr - c, t, rr, t + c, rr, t + a);
    path.lineTo(rr, b - a);
    path.cubicTo(rr, b - c, rr - c, b, rr - a, b);
    path.lineTo(l + a, b);
    path.cubicTo(l + c, b, l, b - c, l, b - a);
    path.lineTo(l, t + a);
    path.cubicTo(l, t + c, l + c, t, l + a, t);
    path.closeSubpath();
    return path;
}

void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color,
                  qreal width) {
    // Insetting by half the width keeps the whole stroke inside rect. The radius shrinks by the
    // same amount, so the stroke's outer edge follows the fill's curve.
    const qreal half = width / 2;
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRect(rect.adjusted(half, half, -half, -half), radius - half));
    painter.restore();
}

qreal deviceRatio(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    // Without an engine or a device, a ratio of 1 is assumed.
    return device ? device->devicePixelRatioF() : 1.0;
}

void paintFaded(QPainter& painter, QSize size, qreal opacity,
                const std::function<void(QPainter&)>& draw) {
    if (opacity >= 1.0) {
        draw(painter);
        return;
    }
    const qreal ratio = deviceRatio(painter);
    // Sized in device pixels and tagged with the ratio, so the layer is as sharp as direct
    // drawing.
    QImage layer(size * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter inner(&layer);
        inner.setRenderHints(painter.renderHints());
        inner.setFont(painter.font());
        draw(inner);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(QPointF(0, 0), layer);
    painter.restore();
}

QColor mix(const QColor& from, const QColor& to, qreal t) {
    // A t outside 0 to 1 is clamped, so mix never extrapolates.
    t = std::clamp(t, 0.0, 1.0);
    const auto lerp = [t](qreal a, qreal b) { return a + (b - a) * t; };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

QColor clear(const QColor& color) {
    QColor c = color;
    c.setAlpha(0);
    return c;
}

} // namespace orvane::design::Shapes
