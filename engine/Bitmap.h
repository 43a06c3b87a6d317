#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvane {

// Decoded 8-bit pixels in memory: RGB (3 channels) or premultiplied RGBA (4 channels), rows
// `stride` bytes apart. Copies share the pixels, so the UI can wrap them without copying and
// keep them alive as long as it shows them.
struct Bitmap {
    int width = 0;
    int height = 0;
    int channels = 0;       // 3: RGB, 4: RGBA with premultiplied alpha
    std::size_t stride = 0; // bytes from one row to the next, at least width * channels
    std::shared_ptr<std::uint8_t[]> pixels;

    bool empty() const { return width <= 0 || height <= 0 || !pixels; }
    std::uint8_t* row(int y) { return pixels.get() + static_cast<std::size_t>(y) * stride; }
    const std::uint8_t* row(int y) const {
        return pixels.get() + static_cast<std::size_t>(y) * stride;
    }

    // A zero-filled bitmap with tightly packed rows.
    static Bitmap allocate(int width, int height, int channels) {
        Bitmap b{width, height, channels, static_cast<std::size_t>(width) * channels, nullptr};
        b.pixels = std::make_shared<std::uint8_t[]>(b.stride * static_cast<std::size_t>(height));
        return b;
    }
};

} // namespace orvane
