#pragma once

#include "design/AF.h"

#include <QFont>
#include <QString>

class QPainter;
class QPointF;

namespace orvane {

// The look's fonts, made once on first use: the platform's UI family at fixed sizes in points
// (device-independent pixels, whatever the screen's dots per inch) and weights.
namespace Font {

const QFont& afLabel();
const QFont& afMeta();
const QFont& afBody();
const QFont& afUI();
const QFont& afTitle();
const QFont& afDisplay(); // draw with TabularText for digits of equal width
const QFont& afSegment();
const QFont& afSymbol();
const QFont& afReadout(); // draw with TabularText
const QFont& afKeyLabel();
const QFont& afBrand();

// A font of the UI family from a size and weight, with optional letter tracking in points.
QFont make(const AF::FontStyle& style, qreal tracking = 0);

} // namespace Font

// Text with digits of equal width. The font feature for this is out of reach of the Qt this
// builds against, so each digit is set in a cell as wide as the font's widest digit and
// centred in it; other characters keep their own advance.
namespace TabularText {

qreal width(const QFont& font, const QString& text);
// Draws with the baseline's left end at `origin`.
void draw(QPainter& painter, QPointF origin, const QFont& font, const QString& text);

} // namespace TabularText
} // namespace orvane
