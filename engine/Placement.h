#pragma once

#include "engine/MarkColor.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// Where and how the mark sits, relative to the upright photo (origin top-left, y downward).
// Plain value: no validation here; bounding is PlacementGeometry's job.
struct Placement {
    double centerX = 0.84;   // fraction of the upright width
    double centerY = 0.92;   // fraction of the upright height
    double opacity = 0.7;    // 0 invisible .. 1 opaque
    double sizePercent = 22; // the mark's long side as a percentage of the photo's short edge
    MarkColor color = MarkColor::automatic;

    // Exact floating-point comparison of all five fields, so NaN never equals itself.
    friend bool operator==(const Placement&, const Placement&) = default;

    // The stored JSON form: one compact object with the five field names as keys, numbers in
    // their shortest round-trip form. Nothing when a number is not finite.
    std::optional<std::string> toJson() const;

    // Reads the stored form back. All five keys are required with their JSON types and "color"
    // must be a stored colour word; other keys are ignored; values are not bounded here.
    static std::optional<Placement> fromJson(std::string_view json);
};

} // namespace orvane
