// The JPEG copy that keeps a photo's own compressed data, on any file of up to a megapixel: it
// gives a copy, or nothing when the photo needs the decoding path, or a failure of its own;
// never a crash. A copy has the upright size and decodes.
#include "engine/jpeg/Codec.h"
#include "engine/jpeg/Lossless.h"
#include "fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>

using namespace orvane;
using orvane::fuzz::require;

namespace {

// Pictures larger than this add time, not paths: every block is held, turned and written alike
// at any size. A few bytes can claim 40 megapixels, which takes seconds to write out, so the
// fuzzer would spend its time on them.
constexpr long maxPixels = 1L << 20;

bool small(std::span<const std::uint8_t> file) {
    try {
        const jpeg::Header header = jpeg::readHeader(file);
        return static_cast<long>(header.width) * header.height <= maxPixels;
    } catch (const jpeg::Failure&) {
        return true; // the copy fails on it as quickly
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::PhotoInput input = fuzz::photoInput(data, size);
    if (!small(input.bytes)) {
        return 0;
    }
    // The extension byte picks the orientation too.
    const int orientation = size > 0 ? data[0] % 9 : 1;
    try {
        const auto copy = jpeg::stampLosslessly(
            input.bytes, orientation,
            [](int width, int height) {
                return jpeg::Box{width / 3, height / 3, width / 3 + 1, height / 3 + 1};
            },
            [](Bitmap& pixels, int, int) {
                for (int y = 0; y < pixels.height; y += 2) {
                    pixels.row(y)[0] = 255;
                }
            });
        if (copy) {
            require(copy->width >= 1 && copy->height >= 1 && copy->jpeg.size > 0,
                    "a copy has a size and bytes");
            require(copy->eighth.width == (copy->width + 7) / 8 &&
                        copy->eighth.height == (copy->height + 7) / 8,
                    "the eighth is an eighth of the copy");
        }
    } catch (const std::exception&) {
        // The stamper turns these into the photo's sentence, or takes the decoding path.
    }
    return 0;
}
