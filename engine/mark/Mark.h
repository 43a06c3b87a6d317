#pragma once

#include "engine/Geometry.h"
#include "engine/MarkColor.h"
#include "engine/Placement.h"
#include "engine/mark/MarkError.h"
#include "engine/mark/MarkImage.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace orvane {

// A watermark loaded from an SVG file: its artwork, whether it can be drawn white, black or
// inverted, and its proportions. The file is read once; the mark never writes it back.
//
// Not safe for concurrent use: image() fills a cache on first use of a colour. Each thread that
// draws keeps its own Mark (the session loads one for the screen and one for the writer).
class Mark {
public:
    // Reads the whole file. Throws std::filesystem::filesystem_error (with the errno-based code
    // and the path) when it cannot be read, and MarkError when its bytes are not an SVG image of
    // positive size.
    explicit Mark(const std::filesystem::path& file);
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The artwork is one flat colour that recolouring can replace (isRecolorable).
    bool supportsColor() const { return supportsColor_; }

    // Intrinsic width over height, always positive.
    double aspect() const { return aspect_; }

    // The file as UTF-8, invalid byte sequences replaced by U+FFFD.
    const std::string& svgText() const { return svgText_; }

    // The rendering for a colour mode: black for black, white for auto, white and invert (auto
    // is resolved before drawing; invert draws white with difference blending). A mark that is
    // not recolourable returns its own artwork for every mode. Rendered once per colour and
    // kept; an SVG that fails to render after recolouring gives an empty image.
    std::shared_ptr<const MarkImage> image(MarkColor color);

    // Placement geometry measured with this mark's aspect.
    Placement clamped(const Placement& placement, Size photo) const;
    Placement snapped(const Placement& placement, Size photo, double step) const;

    // True when the text mentions currentColor, or when the fills it declares (ignoring none)
    // are all white or all black.
    static bool isRecolorable(std::string_view svg);

    // Every declared fill other than none, and then every currentColor, replaced by `color`;
    // everything else is kept byte for byte.
    static std::string recolor(std::string_view svg, std::string_view color);

private:
    std::filesystem::path path_;
    bool supportsColor_ = false;
    double aspect_ = 1;
    std::string svgText_;
    std::array<std::shared_ptr<const MarkImage>, allMarkColors.size()> images_;
};

} // namespace orvane
