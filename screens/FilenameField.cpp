/*
 * A frameless QLineEdit that paints its own rounded surface fill and outline, then lets QLineEdit
 * draw the text, selection and caret on top. The text colours come from the design palette. They
 * are applied at construction and again whenever the theme's scheme or the application palette
 * changes, so the field follows light and dark. The size hint is one line of the body font plus
 * vertical padding, at the class's fixed maximum width.
 */
#include "screens/FilenameField.h"

#include "design/FocusRing.h"
#include "design/Font.h"
#include "design/Metrics.h"
#include "design/Palette.h"
#include "design/Shapes.h"
#include "design/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace orvane {
namespace {

// The room between the drawn outline and the text, in pixels.
constexpr int paddingX = 10;
constexpr int paddingY = 7;
constexpr qreal radius = 6;
// QLineEdit keeps this much space of its own on each side of the text.
constexpr int innerMarginX = 2;
constexpr int innerMarginY = 1;

} // namespace

FilenameField::FilenameField(QWidget* parent)
    : QLineEdit(parent) {
    setFrame(false);
    setFont(design::Font::body());
    setPlaceholderText(QStringLiteral("{name}"));
    // QLineEdit adds its own inner margin, so only the remainder is set here: 10 - 2 = 8 across
    // and 7 - 1 = 6 down, which leaves 10 and 7 visible.
    setTextMargins(paddingX - innerMarginX, paddingY - innerMarginY, paddingX - innerMarginX,
                   paddingY - innerMarginY);
    // Inside the class, maximumWidth names the static constant (300), not QWidget::maximumWidth().
    setMaximumWidth(maximumWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // The connection uses this field as its context, so it ends when the field is destroyed.
    connect(&design::Theme::instance(), &design::Theme::schemeChanged, this,
            &FilenameField::applyColors);
    // The signal fires only on a change, so the current scheme's colours are set once here.
    applyColors();
}

void FilenameField::applyColors() {
    QPalette p = palette();
    // The rounded fill is drawn here; the style's own panel stays transparent.
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, design::Palette::color(design::Palette::foreground));
    p.setColor(QPalette::PlaceholderText, design::Palette::color(design::Palette::hintForeground));
    p.setColor(QPalette::Highlight, design::Palette::color(design::Palette::accent));
    p.setColor(QPalette::HighlightedText, design::Palette::color(design::Palette::surface));
    setPalette(p);
}

void FilenameField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    // An application palette change can replace the widget's palette, so the design colours are
    // set again after it.
    if (event->type() == QEvent::ApplicationPaletteChange) {
        applyColors();
    }
}

QSize FilenameField::sizeHint() const {
    const QFontMetricsF metrics(font());
    // A font height of 15.2 gives ceil 16 plus 2 × 7, so the field is 30 high.
    return QSize(maximumWidth, static_cast<int>(std::ceil(metrics.height())) + 2 * paddingY);
}

QSize FilenameField::minimumSizeHint() const {
    // Never narrower than 40, which is the horizontal padding twice on each side, and never
    // shorter than one line.
    return QSize(4 * paddingX, sizeHint().height());
}

void FilenameField::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        painter.fillPath(design::Shapes::continuousRect(box, radius),
                         design::Palette::color(design::Palette::surface));
        // A text field shows its focus however it came, as its caret does: in the accent.
        if (hasFocus()) {
            design::Shapes::strokeInside(painter, box, radius, design::FocusRing::color(),
                                         design::Metrics::focusRingWidth);
        } else {
            // Unfocused, the outline is the muted colour at the line width the painter's device
            // calls for.
            design::Shapes::strokeInside(
                painter, box, radius, design::Palette::color(design::Palette::secondaryForeground),
                design::Metrics::lineWidth(painter));
        }
    }
    // Base is transparent, so the rounded fill shows beneath QLineEdit's text.
    QLineEdit::paintEvent(event);
}

} // namespace orvane
