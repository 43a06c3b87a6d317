/*
 * Draws a push button of one of three kinds by hand and sizes it from its title and an optional
 * trailing accessory text. colors maps the kind, press and hover state to a fill token, which may
 * be absent, and a text token. draw blends the resting and hovered colours by hover_'s progress
 * and raises the face by the same amount, while a press shows its own colours on an unraised face.
 * Non-quiet buttons reserve buttonLift above and below the face so the raised face stays inside
 * the widget. enterEvent and leaveEvent start and stop hover through setHovering.
 */
#include "design/AFButton.h"

#include "design/Font.h"
#include "design/Shapes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace orvane {
namespace {

const QFont& accessoryFont() {
    // Built on first use and shared by every button.
    static const QFont font = Font::make(AF::font::label, AF::size::chipUnitTracking);
    return font;
}

constexpr qreal accessoryGap = 12;

} // namespace

AFButton::AFButton(const QString& title, AFButtonKind kind, bool fullWidth, QWidget* parent)
    : QPushButton(title, parent)
    , kind_(kind)
    , fullWidth_(fullWidth)
    , hover_(this) {
    setFont(Font::afUI());
    setAttribute(Qt::WA_Hover);
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

AFButton::~AFButton() = default;

void AFButton::setAccessoryText(const QString& text) {
    accessory_ = text;
    // The accessory widens faceSize, so the layout has to ask for a new size hint as well as
    // repaint.
    updateGeometry();
    update();
}

void AFButton::setHovering(bool hovering, bool animated) {
    hover_.setHovering(hovering, animated);
}

// An absent fill means none is painted at rest: secondary buttons are only outlined until hovered
// or pressed, and quiet buttons, which fall out of the switch to the last return, never get a
// fill.
AFButton::Colors AFButton::colors(AFButtonKind kind, bool pressed, bool hovering) {
    switch (kind) {
    case AFButtonKind::primary:
        if (pressed) {
            return {AF::accentDeep, AF::paperRaised};
        }
        return {hovering ? AF::accent : AF::ink, AF::paperRaised};
    case AFButtonKind::secondary:
        if (pressed || hovering) {
            return {AF::ink, AF::paperRaised};
        }
        return {std::nullopt, AF::ink};
    case AFButtonKind::quiet:
        break;
    }
    return {std::nullopt, AF::accentDeep};
}

qreal AFButton::liftRoom() const {
    return kind_ == AFButtonKind::quiet ? 0 : AF::size::buttonLift;
}

QSizeF AFButton::faceSize() const {
    const bool quiet = kind_ == AFButtonKind::quiet;
    const qreal padX = quiet ? AF::size::quietPaddingX : AF::size::buttonPaddingX;
    const qreal padY = quiet ? AF::size::quietPaddingY : AF::size::buttonPaddingY;
    const QFontMetricsF metrics(font());
    qreal width = metrics.horizontalAdvance(text());
    if (!accessory_.isEmpty()) {
        width += accessoryGap + QFontMetricsF(accessoryFont()).horizontalAdvance(accessory_);
    }
    return {width + 2 * padX, metrics.height() + 2 * padY};
}

// lift runs from 0 to 1. For a 40-point-high secondary button, room is 2 and the face is 36 high;
// it starts at y 2 at rest, y 1 at half hover and y 0 fully hovered, so it rises without changing
// size.
QRectF AFButton::faceRect(qreal lift) const {
    // Room for the lift above and below, so the resting face stays centred in the layout.
    const qreal room = liftRoom();
    return QRectF(0, room - lift * room, width(), height() - 2 * room);
}

QSize AFButton::sizeHint() const {
    const QSizeF face = faceSize();
    // Lift room is added on both sides so the face fits at either end of its travel.
    return QSize(static_cast<int>(std::ceil(face.width())),
                 static_cast<int>(std::ceil(face.height() + 2 * liftRoom())));
}

QSize AFButton::minimumSizeHint() const {
    // A full-width button may shrink to any width but never below its own height.
    return fullWidth_ ? QSize(0, sizeHint().height()) : sizeHint();
}

void AFButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    Shapes::paintFaded(painter, size(), isEnabled() ? 1.0 : AF::disabledOpacity,
                       [this](QPainter& p) { draw(p); });
}

void AFButton::draw(QPainter& painter) const {

    const bool pressed = isDown();
    // A disabled button shows no hover even while the pointer is over it.
    const qreal hover = isEnabled() ? hover_.progress() : 0.0;
    const Colors rest = colors(kind_, false, false);
    const Colors hovered = colors(kind_, false, true);
    const Colors now = colors(kind_, pressed, hover_.hovering());
    const auto fillOf = [](const Colors& c, const QColor& fallback) {
        return c.fill ? AF::color(*c.fill) : Shapes::clear(fallback);
    };
    // An absent fill becomes Shapes::clear of the hover fill, so a secondary button blends from
    // that towards ink as hover grows; quiet has no hovered fill either, so both ends of its blend
    // come from Shapes::clear.
    const QColor hoverFill = fillOf(hovered, AF::color(AF::ink));
    const QColor fill =
        pressed ? fillOf(now, hoverFill) : Shapes::mix(fillOf(rest, hoverFill), hoverFill, hover);
    const QColor text = pressed ? AF::color(now.text)
                                : Shapes::mix(AF::color(rest.text), AF::color(hovered.text), hover);

    // A press drops the face back to rest instead of lifting it.
    const QRectF face = faceRect(pressed ? 0.0 : hover);
    const bool quiet = kind_ == AFButtonKind::quiet;
    painter.fillPath(Shapes::continuousRect(face, AF::size::buttonRadius), fill);
    if (!quiet) {
        Shapes::strokeInside(painter, face, AF::size::buttonRadius, AF::color(AF::ink),
                             AF::lineWidth(painter));
    }
    // The focus ring shows only after keyboard navigation in this window, not after a click.
    if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        QColor ring = AF::color(AF::accent);
        ring.setAlphaF(0.5);
        Shapes::strokeInside(painter, face, AF::size::buttonRadius, ring, AF::size::focusRingWidth);
    }

    const qreal padX = quiet ? AF::size::quietPaddingX : AF::size::buttonPaddingX;
    const QRectF content = face.adjusted(padX, 0, -padX, 0);
    const QFontMetricsF metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(this->text());
    // Centred when there is no accessory; with one, the title leads and the hint trails.
    const qreal textLeft =
        accessory_.isEmpty() ? content.center().x() - textWidth / 2 : content.left();
    // Centres the text vertically: the midpoint of ascent and descent lands on the face's centre
    // line.
    const qreal baseline = face.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(QPointF(textLeft, baseline), this->text());
    // Quiet buttons have no fill or border, so hover shows as an underline that fades in with the
    // hover progress and is at least one pixel thick.
    if (quiet && hover > 0) {
        QColor line = text;
        line.setAlphaF(line.alphaF() * hover);
        const qreal y = baseline + metrics.underlinePos();
        painter.fillRect(QRectF(textLeft, y, textWidth, std::max(1.0, metrics.lineWidth())), line);
    }
    if (!accessory_.isEmpty()) {
        const QFontMetricsF small(accessoryFont());
        painter.setFont(accessoryFont());
        // The accessory is drawn last, right-aligned inside the padding and dimmed, so the opacity
        // change affects nothing drawn after it.
        painter.setOpacity(painter.opacity() * AF::size::accessoryOpacity);
        painter.drawText(QPointF(content.right() - small.horizontalAdvance(accessory_),
                                 face.center().y() + (small.ascent() - small.descent()) / 2),
                         accessory_);
    }
}

void AFButton::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    setHovering(true);
}

void AFButton::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    setHovering(false);
}

bool AFButton::hitButton(const QPoint& pos) const {
    // The whole widget counts, lift room included, so the area that takes a press does not shift
    // as the face moves.
    return rect().contains(pos);
}

} // namespace orvane
