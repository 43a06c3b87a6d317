// When a PNG's declared colours need converting, and how: the decision and the sums, on their
// own. What the copies show is tested with the stamper.
#include "engine/codecs/PngChunks.h"

#include <gtest/gtest.h>

namespace orvane::codecs {
namespace {

const Chromaticities srgb{{0.3127, 0.3290}, {0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};

TEST(PngColour, IsConvertedOnlyWhenItIsNotSrgbAlready) {
    Chromaticities d50 = srgb;
    d50.white = {0.3457, 0.3585};
    Chromaticities swapped = srgb;
    std::swap(swapped.red, swapped.green);
    Chromaticities flat = srgb;
    flat.green = flat.red; // spans no colours
    const struct {
        const char* name;
        PngColour colour;
        bool converted;
        double exponent; // 0 for the sRGB curve
    } cases[] = {
        {"nothing declared", {}, false, 0},
        {"about sRGB", {.gamma = 0.45455}, false, 0},
        {"sRGB within 5%", {.gamma = 0.47, .chromaticities = srgb}, false, 0},
        {"linear", {.gamma = 1.0}, true, 1.0},
        {"old Mac", {.gamma = 1 / 1.8}, true, 1.8},
        {"linear with a profile", {.gamma = 1.0, .icc = true}, false, 0},
        {"linear and sRGB", {.gamma = 1.0, .srgb = true}, false, 0},
        {"gamma of nothing", {.gamma = 0.0}, false, 0},
        {"D50 white alone", {.chromaticities = d50}, true, 0},
        {"swapped primaries", {.gamma = 0.45455, .chromaticities = swapped}, true, 2.2},
        {"primaries of nothing", {.chromaticities = flat}, false, 0},
    };
    for (const auto& c : cases) {
        const auto conversion = toSrgb(c.colour);
        ASSERT_EQ(conversion.has_value(), c.converted) << c.name;
        if (conversion) {
            EXPECT_NEAR(conversion->exponent.value_or(0), c.exponent, 1e-3) << c.name;
        }
    }
    // White stays white under any white point; swapped primaries swap the channels back.
    const auto adapted = toSrgb({.chromaticities = d50})->matrix.value();
    for (int row = 0; row < 3; ++row) {
        EXPECT_NEAR(adapted[row * 3] + adapted[row * 3 + 1] + adapted[row * 3 + 2], 1, 1e-6);
    }
    EXPECT_NE(adapted[1], 0);
    const auto exchanged = toSrgb({.gamma = 1.0, .chromaticities = swapped})->matrix.value();
    const std::array<double, 9> permutation{0, 1, 0, 1, 0, 0, 0, 0, 1};
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_NEAR(exchanged[i], permutation[i], 1e-6) << i;
    }
}

} // namespace
} // namespace orvane::codecs
