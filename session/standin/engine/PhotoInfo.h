#pragma once
// TEMPORARY STAND-IN until the real engine/PhotoInfo.h lands; not engine code.

#include "engine/Geometry.h"

#include <optional>
#include <string>

namespace orvane::Exporter {

struct PhotoInfo {
    Size pixelSize;
    std::string kind;
    std::optional<std::string> camera;
    std::optional<std::string> taken;
};

} // namespace orvane::Exporter
