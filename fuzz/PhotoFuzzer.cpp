// The photo reader, on any file named like a photo: it promises absent results, never an
// error, and a preview of the asked size in the photo's proportions.
#include "engine/photo/PhotoReader.h"
#include "fuzz/FuzzInput.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace orvane;
using orvane::fuzz::require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // One worker thread: a fuzz run reads thousands of tiny photos, where threads only add
    // start-up cost and make runs differ from one another.
    setenv("VIPS_CONCURRENCY", "1", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr int side = 64;
    const fuzz::PhotoInput input = fuzz::photoInput(data, size);
    const auto file = fuzz::writeInput("photo." + input.extension, input.bytes);

    const auto facts = photo::info(file);
    const auto preview = photo::preview(file, side);
    const auto upright = photo::uprightSize(file);
    require(upright.has_value() == facts.has_value() && (!upright || *upright == facts->pixelSize),
            "the upright size is the one the facts give");
    if (facts) {
        require(facts->pixelSize.width >= 1 && facts->pixelSize.height >= 1,
                "a photo with facts has a size");
    }
    if (preview) {
        require(preview->channels == 3 && !preview->empty(), "a preview is RGB pixels");
        require(std::max(preview->width, preview->height) <= side, "a preview fits the side");
        // A preview has the size the facts promised, fitted to the side.
        if (facts) {
            const double longSide = std::max(facts->pixelSize.width, facts->pixelSize.height);
            const double scale = std::min(1.0, side / longSide);
            require(std::abs(preview->width - facts->pixelSize.width * scale) <= 1 &&
                        std::abs(preview->height - facts->pixelSize.height * scale) <= 1,
                    "a preview has the photo's upright proportions");
        }
    }
    return 0;
}
