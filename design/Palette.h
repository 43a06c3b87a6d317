#pragma once

#include <QColor>
#include <QRgb>

namespace orvane::design {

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

// Every colour of the look, named for what it does, read by every control.
namespace Palette {

inline constexpr Token background{0xF4F1E9, 0x1B1A17};          // the window's ground
inline constexpr Token surface{0xFBF9F4, 0x23221E};             // cards and controls raised off it
inline constexpr Token subtleFill{0xE7E3D6, 0x2D2B26};          // chips, tracks, a hovered icon
inline constexpr Token rule{0xD8D2C2, 0x3D3A33};                // hairlines and slider tracks
inline constexpr Token foreground{0x1B1A17, 0xECE7DB};          // text, outlines, a primary button
inline constexpr Token secondaryForeground{0x5F5B51, 0xA9A294}; // titles, notes, quiet symbols
inline constexpr Token hintForeground{0x7A756A, 0x827C6E};      // hints, placeholders, disabled
inline constexpr Token accent{0x784A9D, 0xA98BCB};
// The accent where it must stand out: quiet buttons, links, a primary button held down.
inline constexpr Token accentStrong{0x5C3879, 0xC3A9DC};
inline constexpr Token progressFill{0xD9A93C, 0xD9A93C};
inline constexpr Token error{0x9E3B3B, 0xD47070};
// Laid over the window behind a sheet, at Metrics' scrim opacity.
inline constexpr Token scrim{0x1B1A17, 0x000000};

// The token's value in the appearance in effect now (see Theme).
QColor color(Token token);

} // namespace Palette
} // namespace orvane::design
