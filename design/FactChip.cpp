/*
 * Draws a capsule holding a symbol and one line of text. geometry computes both rectangles and the
 * natural size from Metrics, so sizeHint and paintEvent agree. When the widget is laid out
 * narrower than that size, shownText elides the text at the right, and minimumSizeHint lets it
 * shrink down to the padding, the symbol, the gap and an ellipsis. The accessible name always
 * carries the full text, even while the text on screen is elided.
 */
#include "design/FactChip.h"

#include "design/Accessibility.h"
#include "design/Font.h"
#include "design/Icons.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvane::design {

FactChip::FactChip(const QString& symbol, const QString& text, QWidget* parent)
    : QWidget(parent)
    , symbol_(symbol)
    , text_(text) {
    Accessibility::setRole(this, QAccessible::StaticText);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void FactChip::setFact(const QString& symbol, const QString& text) {
    // An unchanged fact returns early, avoiding a relayout, a repaint and an accessible name
    // change.
    if (symbol == symbol_ && text == text_) {
        return;
    }
    symbol_ = symbol;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

FactChip::Geometry FactChip::geometry() const {
    using namespace Metrics;
    const QFontMetricsF metrics(Font::meta());
    // Rounded up so that the capsule fits its text at whole pixels.
    const qreal textWidth = std::ceil(metrics.horizontalAdvance(text_));
    const qreal lineHeight = std::ceil(metrics.height());
    // The row is as tall as the taller of the text line and the symbol, plus vertical padding on
    // both sides; both parts are centred in it.
    const qreal height = std::max(lineHeight, factChipSymbol) + 2 * factChipPaddingY;
    const QRectF symbol(factChipPaddingX, (height - factChipSymbol) / 2, factChipSymbol,
                        factChipSymbol);
    const QRectF text(symbol.right() + factChipSymbolGap, (height - lineHeight) / 2, textWidth,
                      lineHeight);
    // The width ends one padding after the text; for example, padding 8, symbol 12, gap 4 and text
    // 50 give 8 + 12 + 4 + 50 + 8 = 82.
    return {symbol, text, QSizeF(text.right() + factChipPaddingX, height)};
}

QSize FactChip::sizeHint() const {
    const QSizeF size = geometry().size;
    return QSize(static_cast<int>(std::ceil(size.width())),
                 static_cast<int>(std::ceil(size.height())));
}

QSize FactChip::minimumSizeHint() const {
    using namespace Metrics;
    const QSize natural = sizeHint();
    const qreal ellipsis = QFontMetricsF(Font::meta()).horizontalAdvance(QStringLiteral("\u2026"));
    const qreal least =
        factChipPaddingX + factChipSymbol + factChipSymbolGap + ellipsis + factChipPaddingX;
    // The min keeps the natural width when it is already below the ellipsis minimum, for example
    // with empty or very short text.
    return QSize(std::min(natural.width(), static_cast<int>(std::ceil(least))), natural.height());
}

QString FactChip::shownText() const {
    using namespace Metrics;
    const qreal room = width() - geometry().text.left() - factChipPaddingX;
    // At or above its natural width the chip shows the full text; only a narrower chip elides,
    // into the room left before the right padding.
    if (width() >= sizeHint().width()) {
        return text_;
    }
    // Whole characters only: the metrics' eliding never ends inside a glyph or a surrogate pair.
    return QFontMetricsF(Font::meta()).elidedText(text_, Qt::ElideRight, std::max(0.0, room));
}

void FactChip::paintEvent(QPaintEvent*) {
    const Geometry g = geometry();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(rect());
    // A radius of half the height makes both ends fully round.
    painter.fillPath(Shapes::continuousRect(capsule, capsule.height() / 2),
                     Palette::color(Palette::subtleFill));
    const QColor foreground = Palette::color(Palette::foreground);
    Icons::paint(painter, g.symbol, symbol_, foreground);
    painter.setFont(Font::meta());
    painter.setPen(foreground);
    QRectF line = g.text;
    // Stretches the text box out to the right padding, never past its own left edge, so the text
    // from shownText, elided to that same room, fits inside it.
    line.setRight(std::max(line.left(), width() - Metrics::factChipPaddingX));
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

} // namespace orvane::design
