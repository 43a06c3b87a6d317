// The mark file, as a user picks it: any bytes either are refused with MarkError or load, and a
// loaded mark then recolours and draws at a small size without failing.
#include "engine/Bitmap.h"
#include "engine/mark/Mark.h"
#include "fuzz/FuzzInput.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

using namespace orvane;
using orvane::fuzz::require;

namespace {

constexpr double side = 64;

// The mark's long side `side` pixels, off the pixel grid so that edges are antialiased.
Rect fitted(double aspect) {
    const double width = aspect >= 1 ? side : side * aspect;
    const double height = aspect >= 1 ? side / aspect : side;
    return {0.25, 0.5, width, height};
}

void drawEveryWay(const MarkImage& image, Rect rect) {
    const MarkRaster raster = image.rasterize(rect);
    if (!raster.pixels.empty()) {
        // Every whole pixel the rect touches, and no more.
        require(raster.x == std::floor(rect.x) && raster.y == std::floor(rect.y),
                "the raster starts at the rect's first pixel");
        require(raster.pixels.width <= side + 2 && raster.pixels.height <= side + 2,
                "the raster covers the rect's pixels only");
    }
    Bitmap rgb = Bitmap::allocate(static_cast<int>(side), static_cast<int>(side), 3);
    Bitmap rgba = Bitmap::allocate(static_cast<int>(side), static_cast<int>(side), 4);
    image.draw(rgb, rect, 0.7, BlendMode::normal);
    image.draw(rgba, rect, 1, BlendMode::difference);
    // Half the mark hangs off the target's top-left corner.
    const Rect hanging{-rect.width / 2, -rect.height / 2, rect.width, rect.height};
    image.draw(rgb, hanging, 1, BlendMode::difference);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = fuzz::writeInput("mark.svg", {data, size});
    std::optional<Mark> mark;
    try {
        mark.emplace(file);
    } catch (const MarkError&) {
        return 0;
    }
    require(mark->facts().aspect > 0 && std::isfinite(mark->facts().aspect),
            "a loaded mark has an aspect");
    const Rect rect = fitted(mark->facts().aspect);
    for (const MarkColor color : {MarkColor::white, MarkColor::black}) {
        const auto image = mark->image(color);
        require(image != nullptr, "a loaded mark has an image for every colour");
        drawEveryWay(*image, rect);
    }
    return 0;
}
