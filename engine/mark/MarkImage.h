#pragma once

#include "engine/Bitmap.h"
#include "engine/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace orvane {

enum class BlendMode {
    normal,     // source over
    difference, // |mark - backdrop|, faded by the mark's alpha and opacity
};

// A colour without transparency, 8 bits a channel.
struct OpaqueColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const OpaqueColor&) const = default;
};

// A rendered piece of the mark: premultiplied RGBA pixels whose top-left pixel sits at (x, y)
// in the target's pixel coordinates.
struct MarkRaster {
    int x = 0;
    int y = 0;
    Bitmap pixels;
};

// A parsed SVG that can be drawn sharply at any size. Empty when built from nothing or from
// bytes that are not an SVG image of positive size; an empty image draws nothing.
//
// The SVG is parsed from memory with no base location, so it cannot pull in other files from
// disk or the network; embedded data: images still work.
//
// Not safe for concurrent use: one thread at a time, like the Mark that made it. Silhouettes
// share their artwork's parsed document and last raster, so they count as the same image.
class MarkImage {
public:
    MarkImage();
    explicit MarkImage(std::string_view svg);
    ~MarkImage();
    MarkImage(MarkImage&&) noexcept;
    MarkImage& operator=(MarkImage&&) noexcept;
    MarkImage(const MarkImage&) = delete;
    MarkImage& operator=(const MarkImage&) = delete;

    bool empty() const;

    // The same artwork drawn as its shape alone: every pixel `color`, with the artwork's own
    // alpha, so strokes, opacity, masks and fading edges keep their coverage. Shares this
    // image's parsed document; an empty image gives an empty one.
    MarkImage silhouette(OpaqueColor color) const;

    // The SVG's own size in pixels at 96 dpi: its absolute width and height, or else its
    // viewBox. Zero for an empty image.
    Size intrinsicSize() const;

    // The mark scaled into `rect` (target pixels, sub-pixel position and size, the mark's
    // aspect), antialiased, covering every whole pixel the rect touches. Empty pixels for an
    // empty image, a rect without area or one too large to hold in memory. The last rendering
    // is kept, so asking again for the same rect, in any colour, does not render anew.
    MarkRaster rasterize(Rect rect) const;

    // Composes the mark scaled into `rect` onto an 8-bit RGB or premultiplied RGBA target,
    // clipped to the target and touching only the pixels the rect covers. With P the
    // premultiplied mark colour, a its alpha, o the opacity and B the backdrop (opaque):
    //   normal:     P·o + B·(1 − a·o)
    //   difference: B·(1 − a·o) + |P·o − a·o·B|
    // rounded to nearest. A translucent RGBA backdrop is composed by the same rules with its
    // own alpha. The stage and the stamped copy both draw with this, so they agree.
    void draw(Bitmap& target, Rect rect, double opacity, BlendMode mode) const;

private:
    struct Document;
    std::shared_ptr<Document> document_;
    Size size_;
    std::optional<OpaqueColor> silhouette_; // the colour every pixel takes, if any
};

} // namespace orvane
