#pragma once

#include "engine/MarkColor.h"
#include "engine/mark/MarkError.h"
#include "engine/mark/MarkFacts.h"
#include "engine/mark/MarkImage.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace orvane {

// A watermark loaded from an SVG file: its artwork, whether it can be drawn white, black or
// inverted, and its proportions. The file is read once; the mark never writes it back.
//
// Not safe for concurrent use: its images share one parsed document and the last raster made
// from it. Each thread that draws keeps its own Mark (a twin, when it must be the same
// artwork).
class Mark {
public:
    // Reads the whole file. Throws std::filesystem::filesystem_error (with the errno-based code
    // and the path) when it cannot be read, and MarkError when its bytes are not an SVG image of
    // positive size.
    explicit Mark(const std::filesystem::path& file);
    // The same from the file's bytes, already read; `name` is the path the file goes by, which
    // path() and MarkError give. Throws MarkError as above.
    Mark(std::filesystem::path name, std::string bytes);

    // The bytes of a mark file as the constructor from a path reads them, without parsing
    // them: empty for anything but a regular file of at most maxMarkFileBytes, which no mark
    // is. Throws std::filesystem::filesystem_error when the file cannot be read.
    static std::string readFile(const std::filesystem::path& file);
    Mark(const Mark&) = delete;
    Mark& operator=(const Mark&) = delete;

    // A mark of its own parsed from the same bytes, for another thread to draw with: the same
    // artwork even when the file has changed since, and without checking its colours again.
    std::shared_ptr<Mark> twin() const;

    const std::filesystem::path& path() const { return path_; }

    // Its proportions, and whether it can be recoloured (isRecolorable).
    const MarkFacts& facts() const { return facts_; }

    // The file as UTF-8, invalid byte sequences replaced by U+FFFD.
    const std::string& svgText() const { return svgText_; }

    // The image for a colour mode: the artwork's black silhouette for black, its white one for
    // auto, white and invert (auto is resolved before drawing; invert draws white with
    // difference blending). A mark that is not recolourable returns its own artwork for every
    // mode. The same image for a mode every time, so whoever draws it can keep its rasters.
    std::shared_ptr<const MarkImage> image(MarkColor color) const;

    // True when the artwork, rendered small, shows something and every pixel it shows is
    // white, or every one black (within a small tolerance), however the SVG says so.
    static bool isRecolorable(const MarkImage& artwork);

private:
    struct Verdict {
        bool supportsColor;
    };
    Mark(const std::filesystem::path& file, std::string bytes, std::optional<Verdict> known);

    std::filesystem::path path_;
    std::string bytes_; // as read, which the twin parses
    MarkFacts facts_;
    std::string svgText_;
    std::array<std::shared_ptr<const MarkImage>, allMarkColors.size()> images_;
};

} // namespace orvane
