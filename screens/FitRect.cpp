/*
 * Scales a photo's size to fit a container less an inset while keeping its proportions, then
 * centres it in the whole container.
 */
#include "screens/FitRect.h"

#include "engine/PlacementGeometry.h"

#include <algorithm>

namespace orvane {

Rect fitRect(Size photo, Size container, double inset) {
    const bool positive =
        photo.width > 0 && photo.height > 0 && container.width > 0 && container.height > 0;
    // Every comparison with NaN is false, so a NaN side also ends here.
    if (!positive) {
        return {};
    }
    using geometry::roundHalfAway;
    // For example, a 4000×3000 photo in 800×600 with inset 20 gets min(0.19, 0.1867), so it
    // becomes 747×560 placed at (27, 20).
    const double scale = std::min((container.width - 2 * inset) / photo.width,
                                  (container.height - 2 * inset) / photo.height);
    const double width = roundHalfAway(photo.width * scale);
    const double height = roundHalfAway(photo.height * scale);
    return {roundHalfAway((container.width - width) / 2),
            roundHalfAway((container.height - height) / 2), width, height};
}

} // namespace orvane
