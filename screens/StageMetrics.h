#pragma once

#include <QtGlobal>

// The review screen's stage, in points: the photo, its guides and the header and hint around it.
namespace orvane::stage {

inline constexpr qreal photoInset = 32;
inline constexpr qreal partSpacing = 10;
inline constexpr qreal headerTop = 30;
inline constexpr qreal headerSpacing = 10;
inline constexpr qreal fileNameMinWidth = 60;
inline constexpr qreal headerGapMin = 12;
inline constexpr qreal chipSpacing = 6;
inline constexpr qreal headerLineSpacing = 6; // above the chips on a line of their own
inline constexpr qreal cropOvershoot = 7;
inline constexpr qreal cropLength = 9;
inline constexpr qreal guideWidth = 1;
inline constexpr qreal guideOpacity = 0.45;
inline constexpr qreal guideMiterLimit = 10;
inline constexpr qreal centerDashOn = 6;
inline constexpr qreal centerDashOff = 4;
inline constexpr int hintMaxLines = 3;

} // namespace orvane::stage
