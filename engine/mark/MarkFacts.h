#pragma once

#include "engine/Geometry.h"
#include "engine/Placement.h"
#include "engine/PlacementGeometry.h"

namespace orvane {

// What a mark is without its artwork: enough to place it, measure it and offer its colours, so
// whoever only places the mark never holds the parsed file.
struct MarkFacts {
    // Intrinsic width over height, always positive.
    double aspect = 1;
    // The artwork draws in white alone or black alone, so recolouring it loses nothing.
    bool supportsColor = false;

    // Placement geometry measured with this aspect.
    Placement clamped(const Placement& placement, Size photo) const {
        return geometry::clamped(placement, photo, aspect);
    }
    Placement snapped(const Placement& placement, Size photo, double step) const {
        return geometry::snapped(placement, photo, aspect, step);
    }

    friend bool operator==(const MarkFacts&, const MarkFacts&) = default;
};

} // namespace orvane
