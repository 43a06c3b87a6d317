/*
 * Lays out and paints a chip of three parts, left to right: a padded value, a rule one line wide,
 * and the uppercase unit on the subtle fill. geometry computes the parts from the readout and unit
 * fonts. sizeHint and draw both use geometry, passing the screen's line width or the painter's.
 * The value is measured and drawn through virtual methods, so a subclass can change both.
 */
#include "design/ReadoutChip.h"

#include "design/Accessibility.h"
#include "design/Font.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvane::design {

ReadoutChip::ReadoutChip(const QString& value, const QString& unit, QWidget* parent)
    : QWidget(parent)
    , value_(value)
    , unit_(unit) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Accessibility::setRole(this, QAccessible::StaticText);
}

void ReadoutChip::setValue(const QString& value) {
    if (value == value_) {
        return;
    }
    value_ = value;
    updateGeometry();
    update();
    Accessibility::textChanged(this);
}

void ReadoutChip::setUnit(const QString& unit) {
    // Unlike setValue, an unchanged unit still re-measures, repaints and notifies.
    unit_ = unit;
    updateGeometry();
    update();
    Accessibility::textChanged(this);
}

QString ReadoutChip::text() const {
    // An empty unit gives the value alone, with no trailing space.
    return unit_.isEmpty() ? value_ : value_ + u' ' + unit_;
}

const QFont& ReadoutChip::unitFont() {
    // Built once, on first call, and shared by every chip.
    static const QFont font = Font::make(FontStyle::label, Metrics::chipUnitTracking);
    return font;
}

ReadoutChip::Geometry ReadoutChip::geometry(qreal lineWidth) const {
    using namespace Metrics;
    const QFontMetricsF valueMetrics(Font::readout());
    const QFontMetricsF unitMetrics(unitFont());
    // The taller of the two fonts sets one height for both parts.
    const qreal height = std::max(valueMetrics.height(), unitMetrics.height()) + 2 * chipPaddingY;
    const qreal valueWidth = std::ceil(valueTextWidth()) + 2 * chipValuePaddingX;
    const qreal unitWidth =
        std::ceil(unitMetrics.horizontalAdvance(unit_.toUpper())) + 2 * chipUnitPaddingX;
    // Example: a value part 40 wide and a line of 1 put the rule at x 40 and start the unit part
    // at x 41.
    return {QRectF(0, 0, valueWidth, height), QRectF(valueWidth, 0, lineWidth, height),
            QRectF(valueWidth + lineWidth, 0, unitWidth, height)};
}

QSize ReadoutChip::sizeHint() const {
    const Geometry g = geometry(Metrics::lineWidth());
    return QSize(static_cast<int>(std::ceil(g.unit.right())),
                 static_cast<int>(std::ceil(g.unit.height())));
}

void ReadoutChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Shapes::paintFaded(painter, size(), isEnabled() ? 1.0 : Metrics::disabledOpacity,
                       [this](QPainter& p) { draw(p); });
}

void ReadoutChip::draw(QPainter& painter) const {
    const qreal line = Metrics::lineWidth(painter);
    const Geometry g = geometry(line);
    // Runs to the widget's right edge rather than the computed unit width, so a chip stretched
    // wider shows no gap.
    const QRectF unitPart(g.unit.left(), 0, width() - g.unit.left(), height());

    painter.save();
    // Clipping to the rounded outline keeps the square fills inside the corners.
    painter.setClipPath(Shapes::continuousRect(rect(), Metrics::chipRadius));
    painter.fillRect(unitPart, Palette::color(Palette::subtleFill));
    painter.fillRect(QRectF(g.separator.left(), 0, line, height()),
                     Palette::color(Palette::foreground));
    painter.restore();

    const QFontMetricsF valueMetrics(Font::readout());
    const qreal middle = height() / 2.0;
    drawValue(painter, QPointF(Metrics::chipValuePaddingX,
                               middle + (valueMetrics.ascent() - valueMetrics.descent()) / 2));
    painter.setPen(Palette::color(Palette::secondaryForeground));
    painter.setFont(unitFont());
    painter.drawText(unitPart, Qt::AlignCenter, unit_.toUpper());

    Shapes::strokeInside(painter, rect(), Metrics::chipRadius, Palette::color(Palette::foreground),
                         line);
}

qreal ReadoutChip::valueTextWidth() const {
    return TabularText::width(Font::readout(), value_);
}

void ReadoutChip::drawValue(QPainter& painter, QPointF origin) const {
    painter.setPen(Palette::color(Palette::foreground));
    TabularText::draw(painter, origin, Font::readout(), value_);
}

} // namespace orvane::design
