#pragma once

#include <QFont>
#include <QString>

class QPainter;
class QPointF;

namespace orvane::design {

// A font of the look: the look's family at a size in points and a weight.
struct FontStyle {
    qreal points;
    int weight; // QFont::Weight
    bool tabularDigits = false;

    static const FontStyle label;
    static const FontStyle meta;
    static const FontStyle body;
    static const FontStyle ui;
    static const FontStyle title;
    static const FontStyle display;
    static const FontStyle segment;
    static const FontStyle symbol;
    static const FontStyle readout;
    static const FontStyle keyLabel;
    static const FontStyle brand;
};
inline constexpr FontStyle FontStyle::label{11, 600};
inline constexpr FontStyle FontStyle::meta{12.5, 400};
inline constexpr FontStyle FontStyle::body{13.5, 400};
inline constexpr FontStyle FontStyle::ui{13.5, 500};
inline constexpr FontStyle FontStyle::title{22, 700};
inline constexpr FontStyle FontStyle::display{96, 700, true};
inline constexpr FontStyle FontStyle::segment{12.5, 500};
inline constexpr FontStyle FontStyle::symbol{12, 600};
inline constexpr FontStyle FontStyle::readout{12.5, 600, true};
inline constexpr FontStyle FontStyle::keyLabel{12.5, 600};
inline constexpr FontStyle FontStyle::brand{15, 700};

// The look's fonts, made once on first use: the look's family at fixed sizes in points
// (device-independent pixels, whatever the screen's dots per inch) and weights.
namespace Font {

// The face the look is drawn for. The desktop's own sans-serif stands in when it is not
// installed; layouts measure whatever face is in use, so nothing is cut either way.
inline constexpr auto preferredFamily = "Inter";
// The preferred family when the font database has it, otherwise the desktop's UI family.
QString family();
// Whether the preferred family is the one in use.
bool hasPreferredFamily();
// Gives the application the look's family at the body size, so that what the platform draws
// itself (menus, tooltips, file dialogs) matches the look.
void installApplicationFont();

const QFont& label();
const QFont& meta();
const QFont& body();
const QFont& ui();
const QFont& title();
const QFont& display(); // draw with TabularText for digits of equal width
const QFont& segment();
const QFont& symbol();
const QFont& readout(); // draw with TabularText
const QFont& keyLabel();
const QFont& brand();

// A font of the look's family from a size and weight, with optional letter tracking in points.
QFont make(const FontStyle& style, qreal tracking = 0);

} // namespace Font

// Text with digits of equal width. Qt before 6.6 cannot ask a face for its tabular figures,
// and the desktop's fallback face may not have them, so each digit is set in a cell as wide as the
// font's widest digit and centred in it; other characters keep their own advance.
namespace TabularText {

qreal width(const QFont& font, const QString& text);
// Draws with the baseline's left end at `origin`.
void draw(QPainter& painter, QPointF origin, const QFont& font, const QString& text);

} // namespace TabularText
} // namespace orvane::design
