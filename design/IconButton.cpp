/*
 * A round symbol button that paints itself. A subtle-fill disc fades in with the hover progress,
 * the symbol's colour blends from secondary foreground toward the accent, and the focus ring is
 * drawn round the disc when FocusRing allows. The size is fixed at construction, and only presses
 * inside the inscribed circle count as clicks.
 */
#include "design/IconButton.h"

#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QPainter>
#include <QPainterPath>

namespace orvane::design {

IconButton::IconButton(const QString& symbol, const QString& help, QWidget* parent)
    : QAbstractButton(parent)
    , symbol_(symbol)
    , hover_(this) {
    setToolTip(help);
    setAccessibleName(help);
    setAttribute(Qt::WA_Hover);
    // Tab focus only, so a click does not move focus to the button.
    setFocusPolicy(Qt::TabFocus);
    // Fixing the size keeps width() equal to height(), which the disc and hitButton rely on.
    setFixedSize(sizeHint());
}

IconButton::~IconButton() = default;

void IconButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    update();
}

void IconButton::setHovering(bool hovering, bool animated) {
    hover_.setHovering(hovering, animated);
}

QRectF IconButton::glyphRect() const {
    const qreal side = Metrics::iconGlyphSide;
    // Centres the glyph square. For example, on a 26 side a glyph side of 16 starts at 5,5.
    return QRectF(width() / 2.0 - side / 2, height() / 2.0 - side / 2, side, side);
}

QSize IconButton::sizeHint() const {
    const int side = static_cast<int>(Metrics::iconButtonSide);
    return QSize(side, side);
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The whole drawing is faded together: full opacity when enabled, the disabled opacity
    // otherwise.
    Shapes::paintFaded(painter, size(), isEnabled() ? 1.0 : Metrics::disabledOpacity,
                       [this](QPainter& p) { draw(p); });
}

void IconButton::draw(QPainter& painter) const {
    // A disabled button draws as at rest even while the pointer is over it.
    const qreal hover = isEnabled() ? hover_.progress() : 0.0;
    QPainterPath disc;
    disc.addEllipse(QRectF(rect()));
    const QColor fill = Palette::color(Palette::subtleFill);
    painter.fillPath(disc, Shapes::mix(Shapes::clear(fill), fill, hover));
    if (FocusRing::shows(*this)) {
        FocusRing::paintRound(painter, QRectF(rect()));
    }
    // The symbol is painted last, so it stays above the disc and the ring.
    Icons::paint(painter, glyphRect(), symbol_,
                 Shapes::mix(Palette::color(Palette::secondaryForeground),
                             Palette::color(Palette::accent), hover));
}

void IconButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    // The base handler runs first, then the fade heads toward 1; leaving heads it back toward 0.
    setHovering(true);
}

void IconButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

bool IconButton::hitButton(const QPoint& pos) const {
    // Adding half a pixel tests each pixel's centre against the circle. On a 26-wide button the
    // centre is 13,13. Pixel 0,13 gives 12.5² + 0.5² = 156.5 ≤ 169 and counts; pixel 0,0 gives
    // 312.5 and does not.
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - QRectF(rect()).center();
    const qreal r = width() / 2.0;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

} // namespace orvane::design
