/*
 * Paints rows from the model's roles and fixes every row's layout in geometry, which derives each
 * box from the item rectangle and the rail metrics. The face height comes from the three fonts and
 * the glyph size, so it does not depend on which row is current. itemHeight adds the gap below,
 * and sizeHint reports that height for every row, which the rail's uniform item sizes and one-row
 * scroll step rely on. glyph chooses the symbol and colour for a status, and paintGlyph draws it
 * as a named icon or as an empty ring.
 */
#include "screens/QueueRowDelegate.h"

#include "design/Font.h"
#include "design/Icons.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"
#include "screens/QueueModel.h"
#include "screens/RailMetrics.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

using namespace rail;

// The face is as tall as the tallest part of any row, so that the current row, whose name is
// set in a larger font, is no taller than the rest.
qreal faceHeight() {
    const qreal text = std::max({QFontMetricsF(design::Font::ui()).height(),
                                 QFontMetricsF(design::Font::meta()).height(),
                                 QFontMetricsF(design::Font::label()).height()});
    // Whole points plus vertical padding: a tallest line of 16.4 against a glyph of 13 gives
    // ceil(16.4) = 17, plus 2 × 7, so 31.
    return std::ceil(std::max(text, glyphSide)) + 2 * rowPaddingY;
}

// The baseline that centres a line of `font` vertically in `box`.
qreal centredBaseline(const QFont& font, const QRectF& box) {
    const QFontMetricsF metrics(font);
    // Raises the baseline by half of ascent minus descent: ascent 12 and descent 4 in a box
    // centred at 20 give a baseline at 24.
    return box.center().y() + (metrics.ascent() - metrics.descent()) / 2;
}

} // namespace

QueueRowDelegate::QueueRowDelegate(QObject* parent)
    : QAbstractItemDelegate(parent) {}

int QueueRowDelegate::itemHeight() {
    // The face height is already whole, so the cast loses nothing; with a face of 31 and a gap of
    // 2 every item is 33 high.
    return static_cast<int>(faceHeight() + rowGap);
}

QueueRowDelegate::Geometry QueueRowDelegate::geometry(const QRectF& item) {
    Geometry g;
    g.face = QRectF(item.left(), item.top(), item.width(), faceHeight());
    // The inner box after 10 points of horizontal and 7 of vertical padding.
    const QRectF content = g.face.adjusted(rowPaddingX, rowPaddingY, -rowPaddingX, -rowPaddingY);
    g.number = QRectF(content.left(), content.top(), numberWidth, content.height());
    // At the content's right edge, centred vertically.
    g.glyph = QRectF(content.right() - glyphSide, content.center().y() - glyphSide / 2, glyphSide,
                     glyphSide);
    // Between name and glyph: the spacing, the least flexible space, and the spacing again.
    const qreal nameLeft = g.number.right() + rowSpacing;
    const qreal nameRight = g.glyph.left() - 2 * rowSpacing - nameMinSpace;
    g.name =
        QRectF(nameLeft, content.top(), std::max<qreal>(0, nameRight - nameLeft), content.height());
    return g;
}

QueueRowDelegate::Glyph QueueRowDelegate::glyph(std::optional<ReviewQueue::PhotoStatus> status,
                                                bool current) {
    if (status == ReviewQueue::PhotoStatus::stamped) {
        return {QStringLiteral("checkmark.circle.fill"), design::Palette::foreground};
    }
    if (status == ReviewQueue::PhotoStatus::skipped) {
        return {QStringLiteral("arrow.right.circle"), design::Palette::secondaryForeground};
    }
    if (status == ReviewQueue::PhotoStatus::failed) {
        return {QStringLiteral("exclamationmark.triangle.fill"), design::Palette::error};
    }
    // No status: an empty ring in the accent colour on the current row, in the rule colour
    // elsewhere.
    return {QString(), current ? design::Palette::accent : design::Palette::rule};
}

void QueueRowDelegate::paintGlyph(QPainter& painter, const QRectF& box, const Glyph& glyph) {
    const QColor color = design::Palette::color(glyph.color);
    if (!glyph.symbol.isEmpty()) {
        design::Icons::paint(painter, box, glyph.symbol, color);
        return;
    }
    // The ring is stroked inside its square.
    const qreal width = design::Metrics::lineWidth(painter);
    const qreal half = width / 2;
    // Saved and restored so the caller's pen, brush and hints survive the ring.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen width so the whole stroke stays inside the glyph's square.
    painter.drawEllipse(box.adjusted(half, half, -half, -half));
    painter.restore();
}

void QueueRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const Geometry g = geometry(option.rect);
    const bool current = index.data(QueueModel::CurrentRole).toBool();
    const QVariant statusValue = index.data(QueueModel::StatusRole);
    // An invalid variant means no status, matching how the model reports StatusRole.
    const auto status = statusValue.isValid()
                            ? std::optional(statusValue.value<ReviewQueue::PhotoStatus>())
                            : std::nullopt;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Only the current row gets a filled face and border; the others are drawn on the list's own
    // background.
    if (current) {
        painter->fillPath(design::Shapes::continuousRect(g.face, rowRadius),
                          design::Palette::color(design::Palette::surface));
        design::Shapes::strokeInside(*painter, g.face, rowRadius,
                                     design::Palette::color(design::Palette::foreground),
                                     design::Metrics::lineWidth(*painter));
    }

    // The number keeps to its box's leading edge; a longer one runs on into the spacing.
    const QFont& numberFont = design::Font::label();
    painter->setPen(design::Palette::color(current ? design::Palette::accent
                                                   : design::Palette::hintForeground));
    design::TabularText::draw(*painter,
                              QPointF(g.number.left(), centredBaseline(numberFont, g.number)),
                              numberFont, index.data(QueueModel::NumberRole).toString());

    const QFont& nameFont = current ? design::Font::ui() : design::Font::meta();
    // Elided to the name box in this row's font, so the current row's larger font may cut a name
    // sooner.
    const QString name = QFontMetricsF(nameFont).elidedText(
        index.data(QueueModel::NameRole).toString(), Qt::ElideMiddle, g.name.width());
    painter->setFont(nameFont);
    painter->setPen(design::Palette::color(design::Palette::foreground));
    painter->drawText(QPointF(g.name.left(), centredBaseline(nameFont, g.name)), name);

    // The glyph is drawn last, over the face, and the restore that follows undoes the pen, font
    // and hints set above.
    paintGlyph(*painter, g.glyph, glyph(status, current));
    painter->restore();
}

// No width of its own: the list gives every row its full width.
QSize QueueRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {0, itemHeight()};
}

} // namespace orvane
