#pragma once

#include <cstddef>
#include <string_view>

// How much a mark may ask of the SVG renderer. The renderer cannot be stopped once it draws,
// and its time grows faster than the number of segments, so a mark is measured on its text
// before it is rendered. Real logos stay far below these bounds: interface and brand icons
// have at most about a thousand path segments, logos traced from pictures tens of thousands.
namespace orvane {

// A mark file larger than this is not read at all.
inline constexpr std::size_t maxMarkFileBytes = std::size_t{32} << 20;

// Path and polygon segments drawn, each reuse (<use>) counted again.
inline constexpr std::size_t maxMarkSegments = 50'000;

// Elements drawn, each reuse counted again.
inline constexpr std::size_t maxMarkElements = 50'000;

struct MarkComplexity {
    std::size_t segments = 0;
    std::size_t elements = 0;
};

// The mark's size as the renderer will see it: internal entities expanded, and every element
// a <use> draws counted once for each time it is drawn, so that a few bytes cannot stand for a
// large drawing. Nothing when it cannot be measured (entities that expand without bound,
// references in a loop); such a mark is refused too.
struct MeasuredMark {
    bool measurable = false;
    MarkComplexity complexity;
};
MeasuredMark complexityOf(std::string_view svg);

bool withinDrawingLimits(std::string_view svg);

} // namespace orvane
