/*
 * Reads an SVG mark file into memory and rejects it unless its text contains "<svg". It records
 * whether the mark can be recoloured, and it clamps or snaps placements through the geometry
 * helpers with a fixed aspect.
 */
#pragma once
// TEMPORARY STAND-IN until the real engine/Mark.h lands; not engine code.

#include "engine/Geometry.h"
#include "engine/MarkColor.h"
#include "engine/Placement.h"
#include "engine/PlacementGeometry.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace orvane {

class MarkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Mark {
public:
    explicit Mark(const std::filesystem::path& url) : url_(url) {
        std::ifstream in(url, std::ios::binary);
        // Any failure to open the file is reported as no_such_file_or_directory.
        if (!in) {
            throw std::filesystem::filesystem_error(
                "cannot open", url, std::make_error_code(std::errc::no_such_file_or_directory));
        }
        text_.assign(std::istreambuf_iterator<char>(in), {});
        // This is a plain substring test on the whole file text.
        if (text_.find("<svg") == std::string::npos) {
            throw MarkError("Could not read " + url.filename().string() + " as an SVG.");
        }
        // The mark counts as recolourable when its text has a white fill or currentColor.
        supportsColor_ = text_.find("fill=\"white\"") != std::string::npos ||
                         text_.find("currentColor") != std::string::npos;
    }
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;

    const std::filesystem::path& url() const { return url_; }
    // The aspect is fixed and is not read from the file.
    double aspect() const { return 2.0; }
    bool supportsColor() const { return supportsColor_; }
    Placement clamped(const Placement& p, Size photo) const {
        return geometry::clamped(p, photo, aspect());
    }
    Placement snapped(const Placement& p, Size photo, double step) const {
        return geometry::snapped(p, photo, aspect(), step);
    }

private:
    std::filesystem::path url_;
    std::string text_;
    bool supportsColor_ = false;
};

} // namespace orvane
