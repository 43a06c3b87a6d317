#include "design/ErrorLine.h"

#include "design/Font.h"
#include "design/Icons.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace orvane::design {
namespace {

const QString symbolName = QStringLiteral("exclamationmark.triangle.fill");
const QString ellipsis = QStringLiteral("\u2026");

// The triangle is as tall as a line of the text beside it.
qreal symbolSide() {
    return std::round(QFontMetricsF(Font::meta()).height());
}

} // namespace

ErrorLine::ErrorLine(const QString& message, QWidget* parent)
    : QWidget(parent)
    , message_(message) {
    setFont(Font::meta());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(message);
    connect(&Theme::instance(), &Theme::schemeChanged, this, qOverload<>(&QWidget::update));
}

void ErrorLine::setMessage(const QString& message) {
    if (message == message_) {
        return;
    }
    message_ = message;
    setAccessibleName(message);
    updateGeometry();
    update();
}

ErrorLine::Geometry ErrorLine::geometry(const QRectF& rect) const {
    const qreal side = symbolSide();
    const QRectF symbol(rect.left(), rect.center().y() - side / 2, side, side);
    const qreal left = symbol.right() + Metrics::errorLineSpacing;
    return {symbol, QRectF(left, rect.top(), std::max(0.0, rect.right() - left), rect.height())};
}

QString ErrorLine::shownText() const {
    const QRectF text = geometry(rect()).text;
    return QFontMetricsF(font()).elidedText(message_, Qt::ElideMiddle, text.width());
}

QSize ErrorLine::sizeFor(const QString& text) const {
    const QFontMetricsF metrics(font());
    const qreal side = symbolSide();
    const qreal width = side + Metrics::errorLineSpacing + metrics.horizontalAdvance(text);
    return QSize(static_cast<int>(std::ceil(width)),
                 static_cast<int>(std::ceil(std::max(side, metrics.height()))));
}

QSize ErrorLine::sizeHint() const {
    return sizeFor(message_);
}

QSize ErrorLine::minimumSizeHint() const {
    return sizeFor(ellipsis);
}

void ErrorLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Geometry g = geometry(rect());
    const QColor red = Palette::color(Palette::error);
    Icons::paint(painter, g.symbol, symbolName, red);
    painter.setPen(red);
    painter.drawText(g.text, Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

} // namespace orvane::design
