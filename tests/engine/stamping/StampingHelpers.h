#pragma once

#include "engine/Placement.h"
#include "engine/codecs/Vips.h"
#include "engine/mark/Mark.h"

#include "support/TempDir.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vips/vips8>

// What the stamping tests share: reading a copy back, and making marks and placements briefly.
namespace orvane::test {

inline vips::VImage load(const std::filesystem::path& file) {
    ensureVipsStarted();
    return vips::VImage::new_from_file(file.c_str(),
                                       vips::VImage::option()->set("access", VIPS_ACCESS_RANDOM));
}

// Writes an SVG mark and loads it.
inline std::unique_ptr<Mark> markFile(const TempDir& dir, const std::string& svg,
                                      const std::string& name = "mark.svg") {
    return std::make_unique<Mark>(dir.write(name, svg));
}

inline Placement placed(double x, double y, double size, double opacity, MarkColor color) {
    return Placement{x, y, opacity, size, color};
}

} // namespace orvane::test
