/*
 * Paints a push button from its ButtonStyle and a HoverFade's progress. Fill, text colour and the
 * face's lift ease between rest and hover as the pointer enters and leaves, while pressing jumps
 * straight to the pressed colours with the face at rest. The size comes from the title, an
 * optional small-caps accessory and the style's padding, plus room for the lift above and below.
 * Drawing goes through Shapes::paintFaded, which is given 1.0 when enabled and the disabled
 * opacity otherwise.
 */
#include "design/Button.h"

#include "design/FocusRing.h"
#include "design/Font.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace orvane::design {
namespace {

// Built once on first use and shared by faceSize and draw, so measuring and drawing use the same
// font.
const QFont& accessoryFont() {
    static const QFont font = Font::make(FontStyle::label, Metrics::chipUnitTracking);
    return font;
}

// Counted only in faceSize; draw gets the gap implicitly by left-aligning the title and
// right-aligning the accessory.
constexpr qreal accessoryGap = 12;

} // namespace

Button::Button(const QString& title, ButtonKind kind, bool fullWidth, QWidget* parent)
    : QPushButton(title, parent)
    , style_{kind}
    , fullWidth_(fullWidth)
    , hover_(this) {
    setFont(Font::ui());
    setAttribute(Qt::WA_Hover);
    // Full-width buttons take spare width, the others stay at their hint width; the height is
    // always fixed.
    setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

Button::~Button() = default;

void Button::setAccessoryText(const QString& text) {
    accessory_ = text;
    // The accessory changes the natural width, so the layout is told to ask for sizeHint again.
    updateGeometry();
    update();
}

void Button::setHovering(bool hovering, bool animated) {
    hover_.setHovering(hovering, animated);
}

QSizeF Button::faceSize() const {
    const qreal padX = style_.paddingX();
    const qreal padY = style_.paddingY();
    const QFontMetricsF metrics(font());
    qreal width = metrics.horizontalAdvance(text());
    if (!accessory_.isEmpty()) {
        width += accessoryGap + QFontMetricsF(accessoryFont()).horizontalAdvance(accessory_);
    }
    // Example: a title 60 wide with no accessory and a paddingX of 16 gives a face 92 wide; the
    // height is one line of the font plus the vertical padding twice.
    return {width + 2 * padX, metrics.height() + 2 * padY};
}

QRectF Button::faceRect(qreal lift) const {
    // Room for the lift above and below, so the resting face stays centred in the layout.
    const qreal room = style_.lift();
    // Example: with a lift room of 2 and a height of 40, the face spans y 2 to 38 at rest (lift 0)
    // and y 0 to 36 fully hovered (lift 1). Quiet buttons have a room of 0 and never move.
    return QRectF(0, room - lift * room, width(), height() - 2 * room);
}

QSize Button::sizeHint() const {
    const QSizeF face = faceSize();
    // The face plus the lift room on both sides, rounded up so the title is never clipped.
    return QSize(static_cast<int>(std::ceil(face.width())),
                 static_cast<int>(std::ceil(face.height() + 2 * style_.lift())));
}

QSize Button::minimumSizeHint() const {
    // A full-width button may shrink to any width but never below its natural height.
    return fullWidth_ ? QSize(0, sizeHint().height()) : sizeHint();
}

void Button::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    Shapes::paintFaded(painter, size(), isEnabled() ? 1.0 : Metrics::disabledOpacity,
                       [this](QPainter& p) { draw(p); });
}

void Button::draw(QPainter& painter) const {
    const bool pressed = isDown();
    // A disabled button ignores hover progress and stays drawn at rest even under the pointer.
    const qreal hover = isEnabled() ? hover_.progress() : 0.0;
    using Colors = ButtonStyle::Colors;
    const Colors rest = style_.colors(false, false);
    const Colors hovered = style_.colors(false, true);
    const Colors now = style_.colors(pressed, hover_.hovering());
    // A state with no fill token is given Shapes::clear of the fallback, which is the hover fill
    // here, in place of a palette colour.
    const auto fillOf = [](const Colors& c, const QColor& fallback) {
        return c.fill ? Palette::color(*c.fill) : Shapes::clear(fallback);
    };
    const QColor hoverFill = fillOf(hovered, Palette::color(Palette::foreground));
    // Pressed uses the pressed colours outright; otherwise the fill and text mix from rest toward
    // hover by the progress, so a progress of 0.5 gives the colour halfway between.
    const QColor fill =
        pressed ? fillOf(now, hoverFill) : Shapes::mix(fillOf(rest, hoverFill), hoverFill, hover);
    const QColor text =
        pressed ? Palette::color(now.text)
                : Shapes::mix(Palette::color(rest.text), Palette::color(hovered.text), hover);

    // Pressing drops the face back to its resting place even while hovered.
    const QRectF face = faceRect(pressed ? 0.0 : hover);
    painter.fillPath(Shapes::continuousRect(face, Metrics::buttonRadius), fill);
    if (style_.bordered()) {
        Shapes::strokeInside(painter, face, Metrics::buttonRadius,
                             Palette::color(Palette::foreground), Metrics::lineWidth(painter));
    }
    if (FocusRing::shows(*this)) {
        FocusRing::paint(painter, face, Metrics::buttonRadius);
    }

    const qreal padX = style_.paddingX();
    const QRectF content = face.adjusted(padX, 0, -padX, 0);
    const QFontMetricsF metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(this->text());
    // Centred when there is no accessory; with one, the title leads and the hint trails.
    const qreal textLeft =
        accessory_.isEmpty() ? content.center().x() - textWidth / 2 : content.left();
    // Places the baseline so that the box from descent to ascent is centred on the face.
    const qreal baseline = face.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    painter.setPen(text);
    painter.setFont(font());
    painter.drawText(QPointF(textLeft, baseline), this->text());
    // Quiet buttons fade the underline in by scaling its alpha with the hover progress; it is at
    // least one pixel thick even if the font reports a thinner line.
    if (style_.underlinesWhenHovered() && hover > 0) {
        QColor line = text;
        line.setAlphaF(line.alphaF() * hover);
        const qreal y = baseline + metrics.underlinePos();
        painter.fillRect(QRectF(textLeft, y, textWidth, std::max(1.0, metrics.lineWidth())), line);
    }
    if (!accessory_.isEmpty()) {
        const QFontMetricsF small(accessoryFont());
        painter.setFont(accessoryFont());
        // Multiplied into the painter's current opacity instead of replacing it, so any fade
        // already applied still holds.
        painter.setOpacity(painter.opacity() * Metrics::accessoryOpacity);
        painter.drawText(QPointF(content.right() - small.horizontalAdvance(accessory_),
                                 face.center().y() + (small.ascent() - small.descent()) / 2),
                         accessory_);
    }
}

void Button::enterEvent(QEnterEvent* event) {
    QPushButton::enterEvent(event);
    // Hover starts when the pointer enters and ends when it leaves, animated by default.
    setHovering(true);
}

void Button::leaveEvent(QEvent* event) {
    QPushButton::leaveEvent(event);
    setHovering(false);
}

bool Button::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

} // namespace orvane::design
