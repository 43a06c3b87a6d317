#include "engine/mark/MarkImage.h"

#include <algorithm>
#include <array>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <librsvg/rsvg.h>
#include <optional>
#include <vector>

namespace orvane {

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct SurfaceDestroy {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDestroy {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

using HandlePtr = std::unique_ptr<RsvgHandle, ObjectUnref>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;
using ContextPtr = std::unique_ptr<cairo_t, ContextDestroy>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// Physical units (in, mm, pt) are measured as on a standard screen.
constexpr double dotsPerInch = 96;

// Large marks are rendered in tiles so that memory stays bounded on big photos.
constexpr int tileSide = 2048;

// A rasterize() result larger than this per side is refused rather than allocated.
constexpr int longestRaster = 1 << 16;

// Rasters of at most this many pixels are kept for the next call (16 MB).
constexpr std::int64_t largestKeptRaster = std::int64_t{1} << 22;

// Whole target pixels, right and bottom exclusive.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
};

// Every whole pixel the rect touches; nothing for a rect without area or beyond int range.
std::optional<PixelBox> coveredBox(Rect rect) {
    constexpr double reach = 1 << 30;
    if (!(rect.width > 0) || !(rect.height > 0)) {
        return std::nullopt;
    }
    const double left = std::floor(rect.x);
    const double top = std::floor(rect.y);
    const double right = std::ceil(rect.x + rect.width);
    const double bottom = std::ceil(rect.y + rect.height);
    if (!(left > -reach && top > -reach && right < reach && bottom < reach)) {
        return std::nullopt; // also catches NaN and infinities
    }
    return PixelBox{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                    static_cast<int>(bottom)};
}

PixelBox intersection(PixelBox a, PixelBox b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// The size the SVG gives itself: absolute width and height when it has both, else its viewBox
// (also when width or height are percentages, which need a viewport to mean anything).
Size intrinsicSizeOf(RsvgHandle* handle) {
    gboolean hasWidth = FALSE;
    gboolean hasHeight = FALSE;
    gboolean hasViewBox = FALSE;
    RsvgLength width{};
    RsvgLength height{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height,
                                         &hasViewBox, &viewBox);
    double pixelWidth = 0;
    double pixelHeight = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &pixelWidth, &pixelHeight)) {
        return {pixelWidth, pixelHeight};
    }
    if (hasViewBox) {
        return {viewBox.width, viewBox.height};
    }
    return {};
}

bool positive(Size size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 &&
           size.height > 0;
}

// One rendered tile: cairo's native-endian premultiplied ARGB32 at (left, top) in the target.
struct Tile {
    int left;
    int top;
    int width;
    int height;
    const std::uint8_t* data;
    int stride;

    // Alpha, red, green, blue.
    std::array<int, 4> argb(int x, int y) const {
        std::uint32_t pixel;
        std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, 4);
        return {static_cast<int>(pixel >> 24), static_cast<int>((pixel >> 16) & 0xff),
                static_cast<int>((pixel >> 8) & 0xff), static_cast<int>(pixel & 0xff)};
    }
};

// Renders the document scaled into `rect`, only where it falls inside `box`, tile by tile.
// Stops at the first tile that cannot be rendered and says so.
template <class Visit>
bool renderTiles(RsvgHandle* handle, Rect rect, PixelBox box, Visit&& visit) {
    for (int top = box.top; top < box.bottom; top += tileSide) {
        for (int left = box.left; left < box.right; left += tileSide) {
            const int width = std::min(tileSide, box.right - left);
            const int height = std::min(tileSide, box.bottom - top);
            SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
            if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
                return false;
            }
            ContextPtr context(cairo_create(surface.get()));
            if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) {
                return false;
            }
            const RsvgRectangle viewport{rect.x - left, rect.y - top, rect.width, rect.height};
            GError* rawError = nullptr;
            const bool rendered =
                rsvg_handle_render_document(handle, context.get(), &viewport, &rawError);
            const ErrorPtr error(rawError);
            if (!rendered) {
                return false;
            }
            cairo_surface_flush(surface.get());
            visit(Tile{left, top, width, height, cairo_image_surface_get_data(surface.get()),
                       cairo_image_surface_get_stride(surface.get())});
        }
    }
    return true;
}

// A silhouette's pixel: its colour scaled by the artwork's alpha, premultiplied like the rest.
std::array<int, 4> painted(std::array<int, 4> argb, const std::optional<OpaqueColor>& silhouette) {
    if (!silhouette) {
        return argb;
    }
    const int alpha = argb[0];
    const auto scaled = [alpha](std::uint8_t value) { return (value * alpha + 127) / 255; };
    return {alpha, scaled(silhouette->red), scaled(silhouette->green), scaled(silhouette->blue)};
}

// Copies a tile into `pixels`, whose top-left pixel is `origin` in the target, as RGBA.
void copyTile(Bitmap& pixels, PixelBox origin, const Tile& tile,
              const std::optional<OpaqueColor>& silhouette) {
    for (int y = 0; y < tile.height; ++y) {
        std::uint8_t* out = pixels.row(tile.top - origin.top + y) +
                            static_cast<std::ptrdiff_t>(tile.left - origin.left) * 4;
        for (int x = 0; x < tile.width; ++x, out += 4) {
            const auto [alpha, red, green, blue] = painted(tile.argb(x, y), silhouette);
            out[0] = static_cast<std::uint8_t>(red);
            out[1] = static_cast<std::uint8_t>(green);
            out[2] = static_cast<std::uint8_t>(blue);
            out[3] = static_cast<std::uint8_t>(alpha);
        }
    }
}

std::uint8_t rounded(double value) {
    return static_cast<std::uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
}

// Composes one tile onto the target. All colour values are 0..255, alphas normalised.
void compose(Bitmap& target, const Tile& tile, double opacity, BlendMode mode,
             const std::optional<OpaqueColor>& silhouette) {
    const int channels = target.channels;
    for (int y = 0; y < tile.height; ++y) {
        std::uint8_t* out =
            target.row(tile.top + y) + static_cast<std::ptrdiff_t>(tile.left) * channels;
        for (int x = 0; x < tile.width; ++x, out += channels) {
            const auto [alpha, red, green, blue] = painted(tile.argb(x, y), silhouette);
            if (alpha == 0) {
                continue; // both modes leave the backdrop as it is
            }
            const double markAlpha = alpha / 255.0 * opacity;
            const double backdropAlpha = channels == 4 ? out[3] / 255.0 : 1.0;
            const int mark[3] = {red, green, blue};
            for (int c = 0; c < 3; ++c) {
                const double source = mark[c] * opacity;
                const double backdrop = out[c];
                double value = source + backdrop * (1 - markAlpha);
                if (mode == BlendMode::difference) {
                    value = source * (1 - backdropAlpha) + backdrop * (1 - markAlpha) +
                            std::abs(markAlpha * backdrop - backdropAlpha * source);
                }
                out[c] = rounded(value);
            }
            if (channels == 4) {
                out[3] = rounded(alpha * opacity + out[3] * (1 - markAlpha));
            }
        }
    }
}

} // namespace

struct MarkImage::Document {
    HandlePtr handle;
    // The last rect rasterised, in the artwork's own colours as cairo renders them, when it was
    // small enough to keep: the stage asks for the same size on every frame of a drag, in
    // whichever colour auto picks at the time.
    Rect keptRect;
    PixelBox keptBox;
    std::vector<std::uint32_t> kept;

    // Renders `rect` into what is kept; false, and nothing kept, when that fails.
    bool keep(Rect rect, PixelBox box) {
        kept.clear();
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(box.width()) *
                                          static_cast<std::size_t>(box.height()));
        const bool rendered = renderTiles(handle.get(), rect, box, [&](const Tile& tile) {
            for (int y = 0; y < tile.height; ++y) {
                const auto row = static_cast<std::size_t>(tile.top - box.top + y);
                std::memcpy(pixels.data() + row * static_cast<std::size_t>(box.width()) +
                                static_cast<std::size_t>(tile.left - box.left),
                            tile.data + static_cast<std::ptrdiff_t>(y) * tile.stride,
                            static_cast<std::size_t>(tile.width) * 4);
            }
        });
        if (rendered) {
            keptRect = rect;
            keptBox = box;
            kept = std::move(pixels);
        }
        return rendered;
    }

    Tile keptTile() const {
        return {keptBox.left,
                keptBox.top,
                keptBox.width(),
                keptBox.height(),
                reinterpret_cast<const std::uint8_t*>(kept.data()),
                keptBox.width() * 4};
    }
};

MarkImage::MarkImage() = default;
MarkImage::~MarkImage() = default;
MarkImage::MarkImage(MarkImage&&) noexcept = default;
MarkImage& MarkImage::operator=(MarkImage&&) noexcept = default;

MarkImage::MarkImage(std::string_view svg) {
    // No base file: references to anything but data: URLs are refused by the loader.
    GError* rawError = nullptr;
    HandlePtr handle(rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()),
                                               svg.size(), &rawError));
    const ErrorPtr error(rawError);
    if (!handle) {
        return;
    }
    rsvg_handle_set_dpi(handle.get(), dotsPerInch);
    const Size size = intrinsicSizeOf(handle.get());
    if (!positive(size)) {
        return;
    }
    document_ = std::make_shared<Document>();
    document_->handle = std::move(handle);
    size_ = size;
}

bool MarkImage::empty() const {
    return !document_;
}

MarkImage MarkImage::silhouette(OpaqueColor color) const {
    MarkImage shape;
    if (document_) {
        shape.document_ = document_;
        shape.size_ = size_;
        shape.silhouette_ = color;
    }
    return shape;
}

Size MarkImage::intrinsicSize() const {
    return size_;
}

MarkRaster MarkImage::rasterize(Rect rect) const {
    const auto box = coveredBox(rect);
    if (empty() || !box || box->width() > longestRaster || box->height() > longestRaster) {
        return {};
    }
    Bitmap pixels = Bitmap::allocate(box->width(), box->height(), 4);
    Document& document = *document_;
    if (static_cast<std::int64_t>(box->width()) * box->height() > largestKeptRaster) {
        const bool rendered = renderTiles(document.handle.get(), rect, *box, [&](const Tile& tile) {
            copyTile(pixels, *box, tile, silhouette_);
        });
        return rendered ? MarkRaster{box->left, box->top, std::move(pixels)} : MarkRaster{};
    }
    if ((document.kept.empty() || document.keptRect != rect) && !document.keep(rect, *box)) {
        return {};
    }
    copyTile(pixels, *box, document.keptTile(), silhouette_);
    return {box->left, box->top, std::move(pixels)};
}

void MarkImage::draw(Bitmap& target, Rect rect, double opacity, BlendMode mode) const {
    if (empty() || target.empty() || (target.channels != 3 && target.channels != 4) ||
        !(opacity > 0)) {
        return;
    }
    opacity = std::min(opacity, 1.0);
    const auto covered = coveredBox(rect);
    if (!covered) {
        return;
    }
    const PixelBox box = intersection(*covered, {0, 0, target.width, target.height});
    if (box.empty()) {
        return;
    }
    renderTiles(document_->handle.get(), rect, box,
                [&](const Tile& tile) { compose(target, tile, opacity, mode, silhouette_); });
}

} // namespace orvane
