/*
 * Measures how bright an area of a bitmap is, from 0 for black to 1 for white. pixelBounds turns
 * the area, given as fractions of the picture, into whole pixels. averageLuminance copies those
 * pixels out as packed RGB, has libvips resize them to an 8 by 8 sample with a Lanczos kernel, and
 * averages the weighted luminance of that sample. Anything that cannot be measured gives the
 * middle value instead.
 */
#include "engine/Luminance.h"

#include "engine/Vips.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>
#include <vips/vips8>

namespace orvane::Exporter {

namespace {

// Returned for an empty bitmap, fewer than three channels, an area that misses the picture, or a
// libvips failure: the midpoint of the 0..1 result.
constexpr double unmeasurable = 0.5;
constexpr int sampleSide = 8;

struct PixelBounds {
    int left, top, width, height;
};

// The whole pixels under `area`, or nothing when the overlap is under one pixel either way.
std::optional<PixelBounds> pixelBounds(const Bitmap& image, Rect area) {
    const double w = image.width;
    const double h = image.height;
    const double x0 = area.x * w;
    const double y0 = area.y * h;
    const double x1 = x0 + area.width * w;
    const double y1 = y0 + area.height * h;
    // Min and max let a negative width or height still describe the area, and the edges are then
    // clipped to the picture. With a 100 by 50 bitmap and area (0.1, 0.2, 0.25, 0.5), x runs
    // 10..35 and y runs 10..35, giving left 10, top 10, 25 by 25.
    const double left = std::max(std::min(x0, x1), 0.0);
    const double right = std::min(std::max(x0, x1), w);
    const double top = std::max(std::min(y0, y1), 0.0);
    const double bottom = std::min(std::max(y0, y1), h);
    // Written so that NaN fails too.
    if (!(right - left >= 1) || !(bottom - top >= 1)) {
        return std::nullopt;
    }
    // Floor and ceil widen a partly covered edge pixel into the bounds.
    const int l = static_cast<int>(std::floor(left));
    const int t = static_cast<int>(std::floor(top));
    return PixelBounds{l, t, static_cast<int>(std::ceil(right)) - l,
                       static_cast<int>(std::ceil(bottom)) - t};
}

} // namespace

double averageLuminance(const Bitmap& image, Rect area) {
    if (image.empty() || image.channels < 3) {
        return unmeasurable;
    }
    const auto bounds = pixelBounds(image, area);
    if (!bounds) {
        return unmeasurable;
    }
    // The crop as tightly packed RGB. Alpha is premultiplied, so dropping it is drawing the
    // pixels over black.
    const auto [left, top, width, height] = *bounds;
    std::vector<std::uint8_t> crop(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from =
            image.row(top + y) + static_cast<std::size_t>(left) * image.channels;
        std::uint8_t* to = crop.data() + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x, from += image.channels, to += 3) {
            std::memcpy(to, from, 3);
        }
    }
    try {
        ensureVipsStarted();
        const vips::VImage pixels = vips::VImage::new_from_memory(crop.data(), crop.size(), width,
                                                                  height, 3, VIPS_FORMAT_UCHAR);
        const vips::VImage sample =
            pixels.resize(static_cast<double>(sampleSide) / width,
                          vips::VImage::option()
                              ->set("vscale", static_cast<double>(sampleSide) / height)
                              ->set("kernel", VIPS_KERNEL_LANCZOS3));
        std::size_t size = 0;
        const std::unique_ptr<std::uint8_t, decltype(&g_free)> bytes(
            static_cast<std::uint8_t*>(sample.write_to_memory(&size)), &g_free);
        const std::size_t count = size / 3;
        if (count == 0) {
            return unmeasurable;
        }
        double sum = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* p = bytes.get() + i * 3;
            // BT.709 luma weights, applied to the 8-bit values as they are, without linearising.
            sum += 0.2126 * p[0] / 255 + 0.7152 * p[1] / 255 + 0.0722 * p[2] / 255;
        }
        return sum / static_cast<double>(count);
    } catch (const vips::VError&) {
        return unmeasurable;
    }
}

} // namespace orvane::Exporter
