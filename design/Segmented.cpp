/*
 * Holds QVariant options, a caller-supplied title function, and the selected index, which is -1
 * for none. geometry splits the row into segments and separators, and painting and hit testing
 * derive from it. Clicks and Left/Right keys go through pick, which selects and emits selected.
 * setSelection selects without emitting, so a model update is not echoed back as a user pick.
 */
#include "design/Segmented.h"

#include "design/FocusRing.h"
#include "design/Font.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvane::design {

Segmented::Segmented(QVariantList options, Title title, QWidget* parent)
    : QWidget(parent)
    , options_(std::move(options))
    , title_(std::move(title)) {
    setFont(Font::segment());
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString Segmented::title(int index) const {
    // An out-of-range index gives an empty title without calling title_.
    return index >= 0 && index < options_.size() ? title_(options_[index]) : QString();
}

QVariant Segmented::selection() const {
    return selected_ >= 0 ? options_[selected_] : QVariant();
}

void Segmented::setSelection(const QVariant& value) {
    // indexOf gives -1 for a value not among the options, which clears the selection.
    const int index = static_cast<int>(options_.indexOf(value));
    if (index == selected_) {
        return;
    }
    selected_ = index;
    update();
}

qreal Segmented::naturalWidth(int index) const {
    return QFontMetricsF(font()).horizontalAdvance(title(index)) + 2 * Metrics::segmentPaddingX;
}

Segmented::Geometry Segmented::geometry(const QRectF& rect, qreal lineWidth) const {
    Geometry g;
    const auto n = static_cast<int>(options_.size());
    if (n == 0) {
        return g;
    }
    // Separators take their width out of the room first: 3 options across 300 with a line of 1
    // leave 298.
    const qreal room = rect.width() - (n - 1) * lineWidth;
    QVector<qreal> natural;
    qreal naturalTotal = 0;
    qreal widest = 0;
    for (int i = 0; i < n; ++i) {
        natural.push_back(naturalWidth(i));
        naturalTotal += natural.back();
        widest = std::max(widest, natural.back());
    }
    // Equal segments when each title fits one with its padding; otherwise each segment as
    // wide as its title and padding, the room left over shared out alike (or, when there is
    // too little room, every segment narrowed in proportion).
    QVector<qreal> widths(n, room / n);
    if (widest > room / n) {
        const qreal share = (room - naturalTotal) / n;
        for (int i = 0; i < n; ++i) {
            // Example: room 298 and natural widths 50, 150, 60 totalling 260. The widest, 150,
            // exceeds 99.33, so the share is 12.67 and the widths are 62.67, 162.67, 72.67. With a
            // room of 200 the share is negative, so each width scales by 200/260.
            widths[i] = share >= 0 || naturalTotal <= 0 ? natural[i] + share
                                                        : natural[i] * room / naturalTotal;
        }
    }
    // Segments start on whole points so that the separators stay crisp.
    qreal edge = 0;
    for (int i = 0; i < n; ++i) {
        // Rounding the running edge, not each width, keeps rounding errors from adding up across
        // segments.
        const qreal left = rect.left() + std::round(edge);
        edge += widths[i];
        // The last segment always ends at the rect's right edge, whatever the rounding.
        const qreal right = i + 1 < n ? rect.left() + std::round(edge) : rect.right();
        g.segments.push_back(QRectF(left, rect.top(), right - left, rect.height()));
        if (i + 1 < n) {
            g.separators.push_back(QRectF(right, rect.top(), lineWidth, rect.height()));
        }
        edge += lineWidth;
    }
    return g;
}

QSize Segmented::sizeHint() const {
    const QFontMetricsF metrics(font());
    // There are n-1 separators; with no options the count is zero, not negative.
    qreal width = std::max(0.0, options_.size() - 1.0) * Metrics::lineWidth();
    for (int i = 0; i < options_.size(); ++i) {
        width += naturalWidth(i);
    }
    return QSize(static_cast<int>(std::ceil(width)),
                 static_cast<int>(std::ceil(metrics.height() + 2 * Metrics::segmentPaddingY)));
}

QSize Segmented::minimumSizeHint() const {
    return sizeHint();
}

void Segmented::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    Shapes::paintFaded(painter, size(), isEnabled() ? 1.0 : Metrics::disabledOpacity,
                       [this](QPainter& p) { draw(p); });
}

void Segmented::draw(QPainter& painter) const {
    const qreal line = Metrics::lineWidth(painter);
    const QPainterPath outline = Shapes::continuousRect(rect(), Metrics::segmentRadius);
    const Geometry g = geometry(rect(), line);

    painter.save();
    painter.setClipPath(outline);
    for (int i = 0; i < g.segments.size(); ++i) {
        // A selected_ of -1 matches no segment, so nothing is filled.
        const bool on = i == selected_;
        if (on) {
            painter.fillRect(g.segments[i], Palette::color(Palette::accent));
        }
        painter.setPen(Palette::color(on ? Palette::surface : Palette::foreground));
        painter.drawText(g.segments[i], Qt::AlignCenter, title(i));
    }
    for (const QRectF& separator : g.separators) {
        painter.fillRect(separator, Palette::color(Palette::foreground));
    }
    painter.restore();
    Shapes::strokeInside(painter, rect(), Metrics::segmentRadius,
                         Palette::color(Palette::foreground), line);
    if (FocusRing::shows(*this)) {
        FocusRing::paint(painter, rect(), Metrics::segmentRadius);
    }
}

int Segmented::segmentAt(QPointF pos) const {
    const Geometry g = geometry(rect(), Metrics::lineWidth());
    for (int i = 0; i < g.segments.size(); ++i) {
        // A click on a separator belongs to the segment before it.
        const QRectF area =
            i < g.separators.size() ? g.segments[i].united(g.separators[i]) : g.segments[i];
        if (area.contains(pos)) {
            return i;
        }
    }
    // Returns -1 for a point outside every segment, such as a release dragged off the widget.
    return -1;
}

void Segmented::pick(int index) {
    // Out-of-range indexes, including -1 from a miss, are ignored.
    if (index < 0 || index >= options_.size()) {
        return;
    }
    selected_ = index;
    update();
    // Emits even when the index was already selected.
    Q_EMIT selected(options_[index]);
}

void Segmented::mousePressEvent(QMouseEvent* event) {
    // Any other button clears the pressed segment, so its release picks nothing.
    pressed_ = event->button() == Qt::LeftButton ? segmentAt(event->position()) : -1;
}

void Segmented::mouseReleaseEvent(QMouseEvent* event) {
    const int index = segmentAt(event->position());
    // Press and release must land on the same segment; if both miss, the index is -1 and pick
    // ignores it.
    if (event->button() == Qt::LeftButton && index == pressed_) {
        pick(index);
    }
    pressed_ = -1;
}

void Segmented::keyPressEvent(QKeyEvent* event) {
    const auto n = static_cast<int>(options_.size());
    if (event->key() == Qt::Key_Left && n > 0) {
        pick(selected_ <= 0 ? 0 : selected_ - 1);
    } else if (event->key() == Qt::Key_Right && n > 0) {
        // With no selection (-1), Right picks segment 0; on the last segment it picks the last
        // again.
        pick(std::min(n - 1, selected_ + 1));
    } else {
        // Other keys go to QWidget, which leaves them for the parent.
        QWidget::keyPressEvent(event);
    }
}

} // namespace orvane::design
