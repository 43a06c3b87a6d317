#pragma once

#include "engine/Geometry.h"

#include <optional>
#include <string>

namespace orvane {

// The facts the review screen shows about one photo.
struct PhotoInfo {
    Size pixelSize;                    // upright: orientation applied
    std::string kind;                  // "JPEG", "PNG", "TIF", "TIFF", "HEIC" or "HEIF"
    std::optional<std::string> camera; // as people say it: "Nikon D750"
    std::optional<std::string> taken;  // capture day as "2024-05-17"

    friend bool operator==(const PhotoInfo&, const PhotoInfo&) = default;
};

} // namespace orvane
