#pragma once

#include <QPainterPath>
#include <QStringView>

namespace orvane::design::SvgPath {

// Reads SVG path data with absolute move (M), line (L), quadratic curve (Q) and close (Z or z)
// commands, numbers repeating the current command as in SVG and pairs after a move drawing
// lines. White space, line breaks and commas separate tokens. Never fails: any other command,
// a missing number or numbers where no command can take them end the reading, and the path
// built so far is returned.
QPainterPath parse(QStringView data);

} // namespace orvane::design::SvgPath
