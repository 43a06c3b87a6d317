#pragma once

#include <QtGlobal>
#include <array>
#include <optional>

class QPainter;

namespace orvane::design {

// The sizes of the generic controls, in points, and the line width they share.
namespace Metrics {

// Width of every border and separator: 1.5 points without a screen or at a device pixel ratio
// of 2 or more, otherwise 1.0.
qreal lineWidthForRatio(std::optional<qreal> devicePixelRatio);
// From the primary screen at this moment.
qreal lineWidth();
// From the device the painter is drawing on now, so that a rendering at another pixel ratio
// (an image grabbed at 2x) gets the border of that ratio; the screen's when it is unknown.
qreal lineWidth(const QPainter& painter);

inline constexpr qreal hairlineHeight = 1;

inline constexpr qreal labelTracking = 1.1;
inline constexpr qreal chipUnitTracking = 1.0;

inline constexpr qreal buttonRadius = 6;
inline constexpr qreal buttonPaddingX = 16;
inline constexpr qreal buttonPaddingY = 9;
inline constexpr qreal quietPaddingX = 4;
inline constexpr qreal quietPaddingY = 4;
inline constexpr qreal buttonLift = 2;
inline constexpr qreal accessoryOpacity = 0.7;
inline constexpr qreal focusRingWidth = 2;
// The line of the surface colour inside the focus ring that parts it from a filled face.
inline constexpr qreal focusRingGap = 1;

inline constexpr qreal segmentRadius = 6;
inline constexpr qreal segmentPaddingY = 6;
inline constexpr qreal segmentPaddingX = 10;

inline constexpr qreal sliderRowSpacing = 8;
inline constexpr qreal sliderRowLabelGap = 8;

inline constexpr qreal sliderKnob = 14;
inline constexpr qreal sliderTrack = 3;

inline constexpr qreal chipRadius = 4;
inline constexpr qreal chipValuePaddingX = 8;
inline constexpr qreal chipUnitPaddingX = 7;
inline constexpr qreal chipPaddingY = 3;

inline constexpr qreal factChipSymbol = 10;
inline constexpr qreal factChipSymbolGap = 5;
inline constexpr qreal factChipPaddingX = 9;
inline constexpr qreal factChipPaddingY = 4;

inline constexpr qreal iconButtonSide = 26;
inline constexpr qreal iconGlyphSide = 14;

inline constexpr qreal errorLineSpacing = 5; // between the warning triangle and the message
inline constexpr qreal progressBarHeight = 6;

inline constexpr qreal brandMarkSide = 26;
// The application icon's bitmaps, in pixels: the desktop's usual icon sizes.
inline constexpr std::array<int, 8> appIconSides{16, 24, 32, 48, 64, 128, 256, 512};
inline constexpr qreal brandSpacing = 8;

inline constexpr qreal disabledOpacity = 0.4;

// How much the scrim behind a sheet dims the window: more in dark, where less shows.
inline constexpr qreal scrimOpacityLight = 0.32;
inline constexpr qreal scrimOpacityDark = 0.55;

} // namespace Metrics

// How long the controls take to change.
namespace Motion {
inline constexpr int hoverDurationMs = 150;
} // namespace Motion

} // namespace orvane::design
