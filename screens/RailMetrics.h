#pragma once

#include "screens/WindowMetrics.h"

#include <QtGlobal>
#include <algorithm>

// The review screen's queue rail and its rows, in points.
namespace orvane::rail {

// The rail's width in the window's default width; it takes a tenth of any width more or less,
// between the least and the most.
inline constexpr qreal width = 236;
inline constexpr qreal leastWidth = 200;
inline constexpr qreal mostWidth = 280;
inline constexpr qreal widthShare = 0.1;

// The rail's width in a screen `screenWidth` points wide.
inline int widthIn(int screenWidth) {
    const qreal grown = width + widthShare * (screenWidth - window::defaultContent.width());
    return static_cast<int>(std::clamp(grown, leastWidth, mostWidth));
}
inline constexpr qreal topPadding = 30;
inline constexpr qreal sidePadding = 4;
inline constexpr qreal headerTop = 26;
inline constexpr qreal headerBottom = 10;
inline constexpr qreal hairlineGap = 12;
inline constexpr qreal outputSpacing = 4;
inline constexpr qreal outputButtonTop = 4;
inline constexpr qreal outputButtonShift = 4; // towards the leading edge, past the padding
inline constexpr int followDurationMs = 200;

inline constexpr qreal rowPaddingX = 10;
inline constexpr qreal rowPaddingY = 7;
inline constexpr qreal rowGap = 2; // between rows
inline constexpr qreal rowSpacing = 10;
inline constexpr qreal rowRadius = 6;
inline constexpr qreal numberWidth = 20;
inline constexpr qreal nameMinSpace = 6; // the least room between the name and the glyph
inline constexpr qreal glyphSide = 13;

} // namespace orvane::rail
