/*
 * Shows a row of equal segments, one per option, each titled through the title_ callable, with at
 * most one selected and held as an index in selected_. geometry splits the width into segments and
 * separators for painting and for hit testing alike. A click, or a Left or Right key, goes through
 * pick, which selects and emits selected; setSelection changes the index without emitting. A mouse
 * release picks only the segment its press began on.
 */
#include "design/AFSegmented.h"

#include "design/AF.h"
#include "design/Font.h"
#include "design/Shapes.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvane {

AFSegmented::AFSegmented(QVariantList options, Title title, QWidget* parent)
    : QWidget(parent)
    , options_(std::move(options))
    , title_(std::move(title)) {
    setFont(Font::afSegment());
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString AFSegmented::title(int index) const {
    return index >= 0 && index < options_.size() ? title_(options_[index]) : QString();
}

QVariant AFSegmented::selection() const {
    return selected_ >= 0 ? options_[selected_] : QVariant();
}

void AFSegmented::setSelection(const QVariant& value) {
    // A value that is not among the options gives -1, which clears the selection; no signal is
    // sent either way.
    const int index = static_cast<int>(options_.indexOf(value));
    if (index == selected_) {
        return;
    }
    selected_ = index;
    update();
}

AFSegmented::Geometry AFSegmented::geometry(const QRectF& rect, qreal lineWidth) const {
    Geometry g;
    const auto n = static_cast<int>(options_.size());
    if (n == 0) {
        return g;
    }
    // Segments start on whole points so that the separators stay crisp; their widths differ
    // by at most a point.
    const qreal pitch = (rect.width() + lineWidth) / n;
    // With width 100, a line of 1 and three options, pitch is 101/3, about 33.67: segments span
    // 0–33, 34–66 and 67–100, with separators at 33 and 66, giving widths of 33, 32 and 33.
    for (int i = 0; i < n; ++i) {
        const qreal left = rect.left() + std::round(i * pitch);
        const qreal right =
            i + 1 < n ? rect.left() + std::round((i + 1) * pitch) - lineWidth : rect.right();
        g.segments.push_back(QRectF(left, rect.top(), right - left, rect.height()));
        if (i + 1 < n) {
            g.separators.push_back(QRectF(right, rect.top(), lineWidth, rect.height()));
        }
    }
    return g;
}

QSize AFSegmented::sizeHint() const {
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (int i = 0; i < options_.size(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(title(i)));
    }
    const auto n = static_cast<qreal>(options_.size());
    // Every segment is as wide as the widest title plus padding, so the hint keeps all titles
    // whole at equal widths, plus one line width per separator.
    const qreal width =
        n * (widest + 2 * AF::size::segmentPaddingX) + std::max(0.0, n - 1) * AF::lineWidth();
    return QSize(static_cast<int>(std::ceil(width)),
                 static_cast<int>(std::ceil(metrics.height() + 2 * AF::size::segmentPaddingY)));
}

QSize AFSegmented::minimumSizeHint() const {
    // The widget will not shrink below the width that keeps every title whole.
    return sizeHint();
}

void AFSegmented::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    Shapes::paintFaded(painter, size(), isEnabled() ? 1.0 : AF::disabledOpacity,
                       [this](QPainter& p) { draw(p); });
}

void AFSegmented::draw(QPainter& painter) const {
    const qreal line = AF::lineWidth(painter);
    const QPainterPath outline = Shapes::continuousRect(rect(), AF::size::segmentRadius);
    const Geometry g = geometry(rect(), line);

    painter.save();
    // Clipping to the rounded outline keeps an end segment's accent fill inside the corners; the
    // outline itself is stroked after restore, so it is not clipped.
    painter.setClipPath(outline);
    for (int i = 0; i < g.segments.size(); ++i) {
        const bool on = i == selected_;
        if (on) {
            painter.fillRect(g.segments[i], AF::color(AF::accent));
        }
        painter.setPen(AF::color(on ? AF::paperRaised : AF::ink));
        painter.drawText(g.segments[i], Qt::AlignCenter, title(i));
    }
    for (const QRectF& separator : g.separators) {
        painter.fillRect(separator, AF::color(AF::ink));
    }
    painter.restore();
    Shapes::strokeInside(painter, rect(), AF::size::segmentRadius, AF::color(AF::ink), line);
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        QColor ring = AF::color(AF::accent);
        ring.setAlphaF(0.5);
        Shapes::strokeInside(painter, rect(), AF::size::segmentRadius, ring,
                             AF::size::focusRingWidth);
    }
}

int AFSegmented::segmentAt(QPointF pos) const {
    const Geometry g = geometry(rect(), AF::lineWidth());
    for (int i = 0; i < g.segments.size(); ++i) {
        // A click on a separator belongs to the segment before it.
        const QRectF area =
            i < g.separators.size() ? g.segments[i].united(g.separators[i]) : g.segments[i];
        if (area.contains(pos)) {
            return i;
        }
    }
    return -1;
}

void AFSegmented::pick(int index) {
    if (index < 0 || index >= options_.size()) {
        return;
    }
    selected_ = index;
    update();
    emit selected(options_[index]);
}

void AFSegmented::mousePressEvent(QMouseEvent* event) {
    // Only a left press records a segment; any other button stores -1, so the release that follows
    // cannot pick.
    pressed_ = event->button() == Qt::LeftButton ? segmentAt(event->position()) : -1;
}

void AFSegmented::mouseReleaseEvent(QMouseEvent* event) {
    const int index = segmentAt(event->position());
    // Press and release must land on the same segment; a pair outside every segment gives -1,
    // which pick ignores.
    if (event->button() == Qt::LeftButton && index == pressed_) {
        pick(index);
    }
    pressed_ = -1;
}

void AFSegmented::keyPressEvent(QKeyEvent* event) {
    const auto n = static_cast<int>(options_.size());
    if (event->key() == Qt::Key_Left && n > 0) {
        // With nothing selected, either arrow picks the first segment; at either end the same
        // segment is picked again and selected is emitted once more.
        pick(selected_ <= 0 ? 0 : selected_ - 1);
    } else if (event->key() == Qt::Key_Right && n > 0) {
        pick(std::min(n - 1, selected_ + 1));
    } else {
        QWidget::keyPressEvent(event);
    }
}

} // namespace orvane
