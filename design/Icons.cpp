/*
 * Builds each named symbol as a filled path in a 24-unit square and fills it scaled into any box.
 * Line symbols are centre lines that a round-capped stroker turns into filled outlines; solid
 * symbols are shapes with marks cut out by path subtraction. makers() maps names to builder
 * functions, and outline() builds each symbol once and caches it. paint() maps the cached path
 * into the box with a translate-and-scale transform, so no path is rebuilt while painting.
 */
#include "design/Icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>
#include <cmath>
#include <functional>
#include <numbers>

namespace orvane::design::Icons {
namespace {

// Stroke weight of the line symbols, in design units: a semibold look at small sizes.
constexpr qreal weight = 2.1;

// Turns a centre line into the filled area of its stroke, so every symbol draws with fillPath
// alone. Overlapping stroke pieces would cancel under the odd-even rule, so the winding rule is
// set.
QPainterPath stroked(const QPainterPath& centreLine, qreal width = weight) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath outline = stroker.createStroke(centreLine);
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

QPainterPath circle(QPointF centre, qreal radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The first point starts the path and each later point draws a line to it. An empty list gives an
// empty path.
QPainterPath polyline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (const QPointF& p : points) {
        if (first) {
            path.moveTo(p);
            first = false;
        } else {
            path.lineTo(p);
        }
    }
    return path;
}

QPainterPath questionmark() {
    QPainterPath hook;
    hook.moveTo(7.6, 8.6);
    hook.cubicTo(7.6, 5.6, 9.7, 3.6, 12.1, 3.6);
    hook.cubicTo(14.7, 3.6, 16.6, 5.5, 16.6, 7.9);
    hook.cubicTo(16.6, 10.2, 14.9, 11.1, 13.6, 12.0);
    hook.cubicTo(12.5, 12.8, 12.0, 13.6, 12.0, 15.0);
    // The hook is stroked thicker than the default weight. The dot is a separate filled circle.
    QPainterPath path = stroked(hook, 2.4);
    path.addPath(circle({12.0, 19.6}, 1.6));
    return path;
}

QPainterPath sun() {
    QPainterPath path = stroked(circle({12, 12}, 4.2));
    // Eight rays at 45° steps, each a stroke from 7.4 to 9.6 units out. The ring reaches only 4.2
    // + 1.05 = 5.25, which leaves a gap.
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * std::numbers::pi / 4;
        const QPointF d(std::cos(a), std::sin(a));
        path.addPath(stroked(polyline({QPointF(12, 12) + d * 7.4, QPointF(12, 12) + d * 9.6})));
    }
    return path;
}

QPainterPath moon() {
    // The large circle minus one offset up and to the right leaves a crescent. Its outline is then
    // stroked, so the moon is a line, not a fill.
    const QPainterPath crescent = circle({11.5, 12.5}, 8.2).subtracted(circle({16.5, 7.5}, 7.0));
    return stroked(crescent, 1.9);
}

QPainterPath checkmarkCircleFill() {
    const QPainterPath check = stroked(polyline({{7.4, 12.4}, {10.6, 15.6}, {16.6, 8.8}}), 2.4);
    // A solid disc with the check's stroked area removed, so the check shows whatever lies behind
    // it.
    return circle({12, 12}, 10.2).subtracted(check);
}

QPainterPath arrowRightCircle() {
    QPainterPath path = stroked(circle({12, 12}, 9.2), 1.9);
    path.addPath(stroked(polyline({{7.2, 12}, {16.2, 12}})));
    path.addPath(stroked(polyline({{12.4, 8.0}, {16.4, 12}, {12.4, 16.0}})));
    return path;
}

QPainterPath exclamationTriangleFill() {
    QPainterPath triangle;
    triangle.moveTo(12, 2.6);
    triangle.lineTo(22.4, 20.6);
    triangle.lineTo(1.6, 20.6);
    triangle.closeSubpath();
    // Rounded corners: grow a smaller triangle by a round stroke.
    QPainterPath inner;
    inner.moveTo(12, 4.9);
    inner.lineTo(20.2, 19.2);
    inner.lineTo(3.8, 19.2);
    inner.closeSubpath();
    // Uniting the smaller triangle with its 2.8-wide round stroke grows it by 1.4 on every side
    // and rounds its corners.
    QPainterPath body = inner.united(stroked(inner, 2.8));
    body.setFillRule(Qt::WindingFill);
    QPainterPath mark = stroked(polyline({{12, 8.9}, {12, 13.6}}), 2.3);
    mark.addPath(circle({12, 16.6}, 1.3));
    // simplified() merges overlapping subpaths into single outlines, so the mark cuts cleanly
    // through the body.
    return body.simplified().subtracted(mark.simplified());
}

QPainterPath aspectratio() {
    QPainterPath path = stroked(roundedRect({2.6, 5.2, 18.8, 13.6}, 2.8), 1.9);
    // Two opposite corner brackets inside the rounded frame.
    path.addPath(stroked(polyline({{6.4, 12.2}, {6.4, 9.0}, {9.6, 9.0}}), 1.9));
    path.addPath(stroked(polyline({{17.6, 11.8}, {17.6, 15.0}, {14.4, 15.0}}), 1.9));
    return path;
}

QPainterPath doc() {
    QPainterPath page;
    page.moveTo(6.8, 2.8);
    page.lineTo(13.4, 2.8);
    page.lineTo(18.6, 8.0);
    page.lineTo(18.6, 19.4);
    page.quadTo(18.6, 21.2, 16.8, 21.2);
    page.lineTo(7.2, 21.2);
    page.quadTo(5.4, 21.2, 5.4, 19.4);
    page.lineTo(5.4, 4.6);
    page.quadTo(5.4, 2.8, 7.2, 2.8);
    page.closeSubpath();
    QPainterPath path = stroked(page, 1.9);
    // The fold line, which meets the page's cut corner.
    path.addPath(stroked(polyline({{13.2, 3.2}, {13.2, 8.2}, {18.2, 8.2}}), 1.9));
    return path;
}

QPainterPath camera() {
    QPainterPath body;
    body.moveTo(4.6, 7.2);
    body.lineTo(7.4, 7.2);
    body.lineTo(9.0, 4.6);
    body.lineTo(15.0, 4.6);
    body.lineTo(16.6, 7.2);
    body.lineTo(19.4, 7.2);
    body.quadTo(21.4, 7.2, 21.4, 9.2);
    body.lineTo(21.4, 17.6);
    body.quadTo(21.4, 19.6, 19.4, 19.6);
    body.lineTo(4.6, 19.6);
    body.quadTo(2.6, 19.6, 2.6, 17.6);
    body.lineTo(2.6, 9.2);
    body.quadTo(2.6, 7.2, 4.6, 7.2);
    body.closeSubpath();
    QPainterPath path = stroked(body, 1.9);
    // The lens, centred a little below the body's middle.
    path.addPath(stroked(circle({12, 13.0}, 3.5), 1.9));
    return path;
}

QPainterPath calendar() {
    QPainterPath path = stroked(roundedRect({3.2, 4.8, 17.6, 16.0}, 2.6), 1.9);
    // The header band is filled, not stroked, and lies over the frame's top. The two posts rise
    // above it from 2.6.
    path.addPath(roundedRect({3.2, 4.8, 17.6, 5.0}, 2.0));
    path.addPath(stroked(polyline({{8.0, 2.6}, {8.0, 6.2}})));
    path.addPath(stroked(polyline({{16.0, 2.6}, {16.0, 6.2}})));
    // Five day dots in two rows.
    for (const QPointF& dot : {QPointF(8.2, 13.6), QPointF(12, 13.6), QPointF(15.8, 13.6),
                               QPointF(8.2, 17.2), QPointF(12, 17.2)}) {
        path.addPath(circle(dot, 1.1));
    }
    return path;
}

const QHash<QString, std::function<QPainterPath()>>& makers() {
    // Built on the first call and shared. Each entry is a builder, so a path is made only when its
    // symbol is asked for.
    static const QHash<QString, std::function<QPainterPath()>> table{
        {QStringLiteral("questionmark"), questionmark},
        {QStringLiteral("sun.max"), sun},
        {QStringLiteral("moon"), moon},
        {QStringLiteral("checkmark.circle.fill"), checkmarkCircleFill},
        {QStringLiteral("arrow.right.circle"), arrowRightCircle},
        {QStringLiteral("exclamationmark.triangle.fill"), exclamationTriangleFill},
        {QStringLiteral("aspectratio"), aspectratio},
        {QStringLiteral("doc"), doc},
        {QStringLiteral("camera"), camera},
        {QStringLiteral("calendar"), calendar},
    };
    return table;
}

} // namespace

bool exists(const QString& symbol) {
    return makers().contains(symbol);
}

QPainterPath outline(const QString& symbol) {
    // Every name asked for is cached, unknown ones as empty paths, so a repeated unknown name also
    // skips the table.
    static QHash<QString, QPainterPath> made;
    if (const auto found = made.constFind(symbol); found != made.cend()) {
        return *found;
    }
    const auto maker = makers().constFind(symbol);
    // Line symbols come with the winding rule (their strokes overlap); cut-out symbols with
    // the rule their cut needs.
    const QPainterPath path = maker == makers().cend() ? QPainterPath() : (*maker)();
    made.insert(symbol, path);
    return path;
}

void paint(QPainter& painter, const QRectF& box, const QString& symbol, const QColor& color) {
    // The symbol is square, so it fits the shorter side. A box with no positive side draws
    // nothing.
    const qreal side = std::min(box.width(), box.height());
    if (side <= 0) {
        return;
    }
    const qreal scale = side / designSide;
    QTransform transform;
    // For example, a 30 by 20 box at 0,0 gives side 20, scale 20/24, and a square starting at 5,0,
    // centred across the width.
    transform.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    transform.scale(scale, scale);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The path is mapped rather than the painter transformed, and save and restore undo the
    // antialiasing hint.
    painter.fillPath(transform.map(outline(symbol)), color);
    painter.restore();
}

} // namespace orvane::design::Icons
