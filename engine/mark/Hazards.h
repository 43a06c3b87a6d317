#pragma once

#include <functional>
#include <string_view>

// Things in an SVG that make the renderer fail or run without end however small the drawing:
// it cannot be stopped once it draws, so they are found in the text first. Engine-internal.
namespace orvane {

// Numbers larger than this overflow the renderer's text and geometry (a font a hundred million
// units tall aborts it); drawings never need them.
inline constexpr double maxMarkNumber = 1e6;

// Dashes one stroke may need at most, estimated from the largest number in the drawing over the
// dash pattern's length: a 1 unit dash around a circle of radius 1e30 never finishes.
inline constexpr double maxMarkDashes = 1e5;

// Noise octaves and convolution kernel entries, computed for every pixel of a filter.
inline constexpr double maxMarkOctaves = 16;
inline constexpr double maxMarkKernel = 256;

// Pictures embedded in the mark (data: URLs in base64) are decoded whole: PNG, JPEG or GIF of at
// most this many pixels, or SVG within the same limits as the mark itself.
inline constexpr double maxEmbeddedPixels = 50e6;

// The caller's check of a whole mark, which every SVG picture a mark embeds must pass too.
using SvgCheck = std::function<bool(std::string_view svg)>;

// False when `svg` (with its entities already expanded) holds any of the above, or embeds an
// SVG picture that `embeddedSvgIsSafe` refuses.
bool drawsSafely(std::string_view svg, const SvgCheck& embeddedSvgIsSafe);

} // namespace orvane
