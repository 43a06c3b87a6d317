// The stored placement, as read from settings files and the batch tool's --placement: any
// bytes either give nothing or a placement that writes back to itself, and that placement
// clamps into the photo.
#include "engine/Placement.h"
#include "engine/PlacementGeometry.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using orvane::fuzz::require;

namespace {

bool within(double value, double low, double high) {
    return value >= low && value <= high;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    const auto placement = orvane::Placement::fromJson(json);
    if (!placement) {
        return 0;
    }
    const auto stored = placement->toJson();
    require(stored.has_value(), "a placement read from JSON can be written back");
    require(orvane::Placement::fromJson(*stored) == *placement,
            "a placement written back reads as itself");

    // A landscape photo with a wide mark and a portrait one with a tall mark.
    for (const auto& [photo, aspect] :
         {std::pair{orvane::Size{4000, 3000}, 2.5}, std::pair{orvane::Size{30, 4000}, 0.2}}) {
        const orvane::Placement kept = orvane::geometry::clamped(*placement, photo, aspect);
        require(within(kept.sizePercent, 2, 100), "clamped size is 2 to 100 percent");
        require(within(kept.opacity, 0, 1), "clamped opacity is 0 to 1");
        require(within(kept.centerX, 0, 1) && within(kept.centerY, 0, 1),
                "clamped centre lies on the photo");
    }
    return 0;
}
