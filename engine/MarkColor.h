#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace orvane {

// How the mark is coloured. The declaration order is the order users see and cycle through.
enum class MarkColor {
    automatic, // "auto": white or black, whichever contrasts with the photo under the mark
    white,
    black,
    invert, // the white rendering drawn with difference blending
};

inline constexpr std::array<MarkColor, 4> allMarkColors{MarkColor::automatic, MarkColor::white,
                                                        MarkColor::black, MarkColor::invert};

// The stored word: "auto", "white", "black" or "invert".
std::string_view rawValue(MarkColor color);

// Exactly one of the four stored words, case-sensitive; anything else gives nothing.
std::optional<MarkColor> markColorFromRaw(std::string_view raw);

} // namespace orvane
