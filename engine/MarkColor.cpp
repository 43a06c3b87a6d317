/*
 * Maps each MarkColor to its stored word and back; reading compares each word of allMarkColors
 * exactly.
 */
#include "engine/MarkColor.h"

namespace orvane {

std::string_view rawValue(MarkColor color) {
    switch (color) {
    case MarkColor::automatic:
        return "auto";
    case MarkColor::white:
        return "white";
    case MarkColor::black:
        return "black";
    case MarkColor::invert:
        return "invert";
    }
    // Reached only for a value outside the four enumerators.
    return "auto";
}

std::optional<MarkColor> markColorFromRaw(std::string_view raw) {
    for (MarkColor color : allMarkColors) {
        if (rawValue(color) == raw) {
            return color;
        }
    }
    return std::nullopt;
}

} // namespace orvane
