#pragma once

#include <QColor>
#include <QRgb>
#include <QtGlobal>
#include <array>
#include <optional>

class QPainter;
class QPaintDevice;

namespace orvane {

// The appearance a colour is resolved for. `unknown` stands for an appearance that is neither
// light nor dark, which resolves like light.
enum class ColorScheme { unknown, light, dark };

// A palette colour with one value for the light appearance and one for the dark.
struct Token {
    QRgb light;
    QRgb dark;

    // Dark takes the dark value; light and anything else take the light one.
    QColor resolved(ColorScheme scheme) const {
        return QColor::fromRgb(scheme == ColorScheme::dark ? dark : light);
    }
};

// Every colour, size, radius and duration of the look, read by every control.
namespace AF {

inline constexpr Token paper{0xF4F1E9, 0x1B1A17};
inline constexpr Token paperRaised{0xFBF9F4, 0x23221E};
inline constexpr Token putty{0xE7E3D6, 0x2D2B26};
inline constexpr Token rule{0xD8D2C2, 0x3D3A33};
inline constexpr Token ink{0x1B1A17, 0xECE7DB};
inline constexpr Token muted{0x5F5B51, 0xA9A294};
inline constexpr Token text3{0x7A756A, 0x827C6E};
inline constexpr Token accent{0x784A9D, 0xA98BCB};
inline constexpr Token accentDeep{0x5C3879, 0xC3A9DC};
inline constexpr Token ochre{0xD9A93C, 0xD9A93C};
inline constexpr Token statusRed{0x9E3B3B, 0xD47070};

// The token's value in the appearance in effect now (see Theme).
QColor color(Token token);

// Width of every border and separator: 1.5 points without a screen or at a device pixel ratio
// of 2 or more, otherwise 1.0.
qreal lineWidthForRatio(std::optional<qreal> devicePixelRatio);
// From the primary screen at this moment.
qreal lineWidth();
// From the device the painter is drawing on now, so that a rendering at another pixel ratio
// (an image grabbed at 2x) gets the border of that ratio; the screen's when it is unknown.
qreal lineWidth(const QPainter& painter);

inline constexpr qreal hairlineHeight = 1;

// Sizes in points.
namespace size {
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

inline constexpr qreal iconButtonSide = 26;
inline constexpr qreal iconGlyphSide = 14;

inline constexpr qreal headerButtonSpacing = 4;

inline constexpr qreal brandMarkSide = 26;
// The application icon's bitmaps, in pixels: the desktop's usual icon sizes.
inline constexpr std::array<int, 8> appIconSides{16, 24, 32, 48, 64, 128, 256, 512};
inline constexpr qreal brandSpacing = 8;
} // namespace size

// The fonts: the platform's UI family at these sizes (points) and weights.
struct FontStyle {
    qreal points;
    int weight; // QFont::Weight
    bool tabularDigits = false;
};
namespace font {
inline constexpr FontStyle label{11, 600};
inline constexpr FontStyle meta{12.5, 400};
inline constexpr FontStyle body{13.5, 400};
inline constexpr FontStyle ui{13.5, 500};
inline constexpr FontStyle title{22, 700};
inline constexpr FontStyle display{96, 700, true};
inline constexpr FontStyle segment{12.5, 500};
inline constexpr FontStyle symbol{12, 600};
inline constexpr FontStyle readout{12.5, 600, true};
inline constexpr FontStyle keyLabel{12.5, 600};
inline constexpr FontStyle brand{15, 700};
} // namespace font

// The help card.
namespace help {
inline constexpr qreal width = 560;
inline constexpr qreal padding = 32;
inline constexpr qreal blockSpacing = 22;
inline constexpr qreal stepSpacing = 14;
inline constexpr qreal stepColumnGap = 14;
inline constexpr qreal stepNumberTop = 3;
inline constexpr qreal stepTextSpacing = 4;
inline constexpr qreal keyLineSpacing = 6;
inline constexpr qreal keyColumnGap = 12;
inline constexpr qreal keyColumnWidth = 118;
} // namespace help

// The review screen's three columns.
namespace review {
inline constexpr qreal panelWidth = 300;
inline constexpr qreal columnSpacing = 16;
inline constexpr qreal sidePadding = 16;
inline constexpr qreal topPadding = 8;
inline constexpr qreal bottomPadding = 16;
} // namespace review

// The review screen's stage: the photo, its guides and the header and hint around it.
namespace stage {
inline constexpr qreal photoInset = 32;
inline constexpr qreal partSpacing = 10;
inline constexpr qreal headerTop = 30;
inline constexpr qreal headerSpacing = 10;
inline constexpr qreal fileNameMinWidth = 60;
inline constexpr qreal headerGapMin = 12;
inline constexpr qreal chipSpacing = 6;
inline constexpr qreal chipSymbol = 10;
inline constexpr qreal chipSymbolGap = 5;
inline constexpr qreal chipPaddingX = 9;
inline constexpr qreal chipPaddingY = 4;
inline constexpr qreal cropOvershoot = 7;
inline constexpr qreal cropLength = 9;
inline constexpr qreal guideWidth = 1;
inline constexpr qreal guideOpacity = 0.45;
inline constexpr qreal guideMiterLimit = 10;
inline constexpr qreal centerDashOn = 6;
inline constexpr qreal centerDashOff = 4;
inline constexpr int hintMaxLines = 2;
} // namespace stage

// The review screen's queue rail and its rows.
namespace rail {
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
} // namespace rail

// The review screen's control panel.
namespace panel {
inline constexpr qreal topPadding = 12;
inline constexpr qreal sectionPaddingX = 4;
inline constexpr qreal sectionPaddingY = 18;
inline constexpr qreal sectionSpacing = 10;
inline constexpr qreal minimumGap = 12; // the least room above the stamp section
inline constexpr qreal sizeTop = 14;
inline constexpr qreal noteTop = 2;
inline constexpr qreal positionSpacing = 8;
inline constexpr qreal snapTop = 4;
inline constexpr qreal snapSpacing = 10;
inline constexpr qreal snapWidth = 180;
inline constexpr qreal stepsTop = 10;
inline constexpr qreal stepsSpacing = 10;
inline constexpr qreal errorSpacing = 5;
inline constexpr qreal progressTop = 6;
inline constexpr qreal progressHeight = 6;
} // namespace panel

inline constexpr qreal disabledOpacity = 0.4;
inline constexpr int hoverDurationMs = 150;

} // namespace AF
} // namespace orvane
