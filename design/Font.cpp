/*
 * Builds the look's fonts and measures and draws text whose digits all take one width. make()
 * starts from the desktop's general font, puts in the preferred family when the font database has
 * it, and turns the style's pixel size into points through the primary screen's logical DPI. Each
 * named accessor builds its font once and keeps it for the program's life. TabularText finds the
 * widest of the ten digits and gives every digit a cell of that width, so width() and draw() agree
 * character by character.
 */
#include "design/Font.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace orvane::design {
namespace Font {
namespace {

// Qt sizes fonts in typographic points, which it turns into pixels by the screen's logical
// dots per inch; the look's sizes are device-independent pixels.
qreal typographicPoints(qreal pixels) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen, or a DPI that is not positive, 96 is used. At 96 DPI a 13.5-pixel size
    // becomes 13.5 × 72 / 96 = 10.125 points.
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return pixels * 72.0 / (dpi > 0 ? dpi : 96.0);
}

} // namespace

bool hasPreferredFamily() {
    // Looked up on the first call and cached, so a family installed later is not seen.
    static const bool has = QFontDatabase::hasFamily(QString::fromLatin1(preferredFamily));
    return has;
}

QString family() {
    return hasPreferredFamily() ? QString::fromLatin1(preferredFamily)
                                : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

void installApplicationFont() {
    QGuiApplication::setFont(make(FontStyle::body));
}

QFont make(const FontStyle& style, qreal tracking) {
    // Starting from the system font keeps whatever else the desktop sets on it. Family, size and
    // weight are then replaced.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setFamily(family());
    // The desktop's sans-serif for any character the face lacks.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(typographicPoints(style.points));
    font.setWeight(static_cast<QFont::Weight>(style.weight));
    // A style name taken from the system font would be matched instead of the weight just set, so
    // it is cleared.
    font.setStyleName({});
    // A tracking of 0 leaves letter spacing untouched.
    if (tracking != 0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    }
    font.setKerning(true);
    return font;
}

// Each expansion defines an accessor with its own function-local static, built on the first call.
// The DPI read then stays fixed for that font.
#define ORVANE_FONT(name, style)                                                                   \
    const QFont& name() {                                                                          \
        static const QFont font = make(style);                                                     \
        return font;                                                                               \
    }

ORVANE_FONT(label, FontStyle::label)
ORVANE_FONT(meta, FontStyle::meta)
ORVANE_FONT(body, FontStyle::body)
ORVANE_FONT(ui, FontStyle::ui)
ORVANE_FONT(title, FontStyle::title)
ORVANE_FONT(display, FontStyle::display)
ORVANE_FONT(segment, FontStyle::segment)
ORVANE_FONT(symbol, FontStyle::symbol)
ORVANE_FONT(readout, FontStyle::readout)
ORVANE_FONT(keyLabel, FontStyle::keyLabel)
ORVANE_FONT(brand, FontStyle::brand)

#undef ORVANE_FONT

} // namespace Font

namespace TabularText {
namespace {

qreal digitCell(const QFontMetricsF& metrics) {
    qreal widest = 0;
    // Steps through the code points of '0' to '9', which are consecutive.
    for (QChar digit = u'0'; digit <= u'9'; digit = QChar(digit.unicode() + 1)) {
        widest = std::max(widest, metrics.horizontalAdvance(digit));
    }
    return widest;
}

} // namespace

qreal width(const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    // width() uses the same cell and advances as draw(), so a measured string fills exactly the
    // space that is drawn.
    const qreal cell = digitCell(metrics);
    qreal total = 0;
    for (const QChar c : text) {
        // isDigit is true for decimal digits of any script, and those take the same cell too.
        total += c.isDigit() ? cell : metrics.horizontalAdvance(c);
    }
    return total;
}

void draw(QPainter& painter, QPointF origin, const QFont& font, const QString& text) {
    const QFontMetricsF metrics(font);
    const qreal cell = digitCell(metrics);
    painter.save();
    painter.setFont(font);
    qreal x = origin.x();
    // Characters are drawn one at a time so each lands at its computed x. Pairs get no kerning
    // between them, which matches width()'s plain sum.
    for (const QChar c : text) {
        const qreal advance = metrics.horizontalAdvance(c);
        if (c.isDigit()) {
            // Centres each digit in its cell. For example, with a cell of 8, a '1' advancing 5
            // starts 1.5 in and the pen still moves 8.
            painter.drawText(QPointF(x + (cell - advance) / 2, origin.y()), QString(c));
            x += cell;
        } else {
            painter.drawText(QPointF(x, origin.y()), QString(c));
            x += advance;
        }
    }
    painter.restore();
}

} // namespace TabularText
} // namespace orvane::design
