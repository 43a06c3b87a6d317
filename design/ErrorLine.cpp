/*
 * Shows an error message beside a warning triangle, wrapping the message with QTextLayout at the
 * widget's width. One layout routine serves both lineCount, which heightForWidth relies on, and
 * paintEvent, and both use the same text width, so the measured height matches the lines drawn.
 * parts centres the triangle on the first line and gives the text everything to its right. The
 * widget repaints on theme scheme changes because the red is read from Palette at paint time.
 */
#include "design/ErrorLine.h"

#include "design/Accessibility.h"
#include "design/Font.h"
#include "design/Icons.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace orvane::design {
namespace {

const QString symbolName = QStringLiteral("exclamationmark.triangle.fill");

// The triangle is as tall as a line of the text beside it.
qreal symbolSide() {
    // Rounded so that the triangle has whole-pixel sides.
    return std::round(QFontMetricsF(Font::meta()).height());
}

qreal textLeft() {
    return symbolSide() + Metrics::errorLineSpacing;
}

// Lays `text` out in lines of `width`, one under the other; the caller draws or counts them.
void layOut(QTextLayout& layout, qreal width) {
    QTextOption option;
    // Breaks at word boundaries first and inside a word only when a single word is wider than the
    // line, so no text is cut off.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal spacing = QFontMetricsF(layout.font()).lineSpacing();
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Clamped to 1 so that a widget narrower than the triangle column still gets a positive
        // line width.
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        // Lines are stacked one line spacing apart, the same step heightForWidth counts.
        y += spacing;
    }
    layout.endLayout();
}

} // namespace

ErrorLine::ErrorLine(const QString& message, QWidget* parent)
    : QWidget(parent)
    , message_(message) {
    Accessibility::setRole(this, QAccessible::StaticText);
    setFont(Font::meta());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(message);
    connect(&Theme::instance(), &Theme::schemeChanged, this, qOverload<>(&QWidget::update));
}

void ErrorLine::setMessage(const QString& message) {
    // An unchanged message returns early, with no relayout, repaint or name change.
    if (message == message_) {
        return;
    }
    message_ = message;
    setAccessibleName(message);
    updateGeometry();
    update();
}

int ErrorLine::lineCount(int width) const {
    QTextLayout layout(message_, font());
    layOut(layout, width - textLeft());
    // An empty message still counts as one line, so the widget keeps the triangle's row.
    return std::max(1, layout.lineCount());
}

ErrorLine::Parts ErrorLine::parts(const QRectF& rect) const {
    const qreal side = symbolSide();
    const qreal firstLine = QFontMetricsF(font()).height();
    const QRectF symbol(rect.left(), rect.top() + (firstLine - side) / 2, side, side);
    const qreal left = rect.left() + textLeft();
    return {symbol, QRectF(left, rect.top(), std::max(0.0, rect.right() - left), rect.height())};
}

int ErrorLine::heightForWidth(int width) const {
    const QFontMetricsF metrics(font());
    // The first line counts its full height and each further line one line spacing: a height of
    // 16, a spacing of 18 and three lines give 52, and the result is never less than the
    // triangle's side.
    const qreal text = metrics.height() + (lineCount(width) - 1) * metrics.lineSpacing();
    return static_cast<int>(std::ceil(std::max(text, symbolSide())));
}

QSize ErrorLine::sizeHint() const {
    const QFontMetricsF metrics(font());
    const qreal width = textLeft() + metrics.horizontalAdvance(message_);
    // The natural width keeps the whole message on one line, and the height is the one that width
    // needs.
    return {static_cast<int>(std::ceil(width)), heightForWidth(static_cast<int>(std::ceil(width)))};
}

QSize ErrorLine::minimumSizeHint() const {
    // Room for the triangle and a few characters; the height follows the width given.
    const QFontMetricsF metrics(font());
    const qreal width = textLeft() + metrics.horizontalAdvance(QStringLiteral("MMMM"));
    return {static_cast<int>(std::ceil(width)),
            static_cast<int>(std::ceil(std::max(metrics.height(), symbolSide())))};
}

void ErrorLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Parts g = parts(rect());
    const QColor red = Palette::color(Palette::error);
    Icons::paint(painter, g.symbol, symbolName, red);
    painter.setPen(red);
    QTextLayout layout(message_, font());
    // Same routine and the same text width as lineCount, so the lines drawn match the height
    // reserved.
    layOut(layout, g.text.width());
    layout.draw(&painter, g.text.topLeft());
}

} // namespace orvane::design
