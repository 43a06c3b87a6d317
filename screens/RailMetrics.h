#pragma once

#include <QtGlobal>

// The review screen's queue rail and its rows, in points.
namespace orvane::rail {

inline constexpr qreal width = 236;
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
