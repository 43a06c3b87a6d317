/*
 * Tests the resampler on synthetic bitmaps built by local helpers. The checks cover exact output
 * sizes, flat colours preserved, area-weighted edges and averaging of fine detail, and
 * premultiplied alpha. They also cover writing into a caller's padded four-channel bitmap in
 * blue-green-red-alpha order, and refusing inputs the resampler cannot handle.
 */
#include "engine/photo/Resampling.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using orvane::Bitmap;
using orvane::PixelOrder;
using orvane::resampled;
using orvane::resampleInto;

namespace {

using Pixel = std::vector<std::uint8_t>;

// A bitmap whose pixels are `at(x, y)`, rows padded by `padding` bytes of 0xEE.
template <typename F>
Bitmap painted(int width, int height, int channels, F at, std::size_t padding = 0) {
    // The stride is width * channels + padding. For example, 9 pixels of 3 channels with padding 5
    // gives 32 bytes per row. The whole buffer is filled with 0xEE first, so padding keeps that
    // value and any stray write shows.
    Bitmap b{width, height, channels, static_cast<std::size_t>(width) * channels + padding,
             nullptr};
    b.pixels = std::make_shared<std::uint8_t[]>(b.stride * height);
    std::fill_n(b.pixels.get(), b.stride * height, 0xEE);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Pixel p = at(x, y);
            std::copy(p.begin(), p.end(), b.row(y) + x * channels);
        }
    }
    return b;
}

Bitmap flat(int width, int height, const Pixel& colour) {
    // Rows are addressed through row(y), so whatever stride allocate chose is respected.
    Bitmap b = Bitmap::allocate(width, height, static_cast<int>(colour.size()));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::copy(colour.begin(), colour.end(), b.row(y) + x * b.channels);
        }
    }
    return b;
}

Pixel pixelAt(const Bitmap& b, int x, int y) {
    const std::uint8_t* p = b.row(y) + x * b.channels;
    return Pixel(p, p + b.channels);
}

} // namespace

TEST(Resampling, GivesTheExactSizeAndKeepsAFlatColour) {
    const struct {
        int fromW, fromH, toW, toH;
    } sizes[] = {
        {1800, 1200, 401, 367}, // large enough to be shared among threads
        {600, 400, 139, 93},    // factors that do not divide
        {400, 600, 278, 417},   // and under 2
        {10, 10, 1, 1},         // to one pixel
        {5, 3, 5, 3},           // same size
        {7, 5, 13, 11},         // enlarged
        {100, 10, 9, 25},       // reduced one way, enlarged the other
        {1, 1, 4, 3},
    };
    // Both three- and four-channel colours run through every size. Exact equality is required, so
    // any weighting that fails to reproduce a flat colour after rounding counts as wrong.
    for (const Pixel& colour : {Pixel{12, 200, 77}, Pixel{40, 80, 120, 160}}) {
        for (const auto& s : sizes) {
            const Bitmap out = resampled(flat(s.fromW, s.fromH, colour), s.toW, s.toH);
            const std::string what = std::to_string(s.fromW) + "x" + std::to_string(s.fromH) +
                                     " to " + std::to_string(s.toW) + "x" + std::to_string(s.toH) +
                                     ", " + std::to_string(colour.size()) + " channels";
            ASSERT_EQ(out.width, s.toW) << what;
            ASSERT_EQ(out.height, s.toH) << what;
            ASSERT_EQ(out.channels, static_cast<int>(colour.size())) << what;
            int wrong = 0;
            for (int y = 0; y < out.height; ++y) {
                for (int x = 0; x < out.width; ++x) {
                    wrong += pixelAt(out, x, y) != colour;
                }
            }
            EXPECT_EQ(wrong, 0) << what;
        }
    }
}

TEST(Resampling, PutsASharpEdgeWhereItsAreaSays) {
    // White up to source pixel 100 of 300, black after, across or down; each reduction's edge
    // lands at 100 * to / 300 output pixels, which the row's total brightness measures.
    const struct {
        int to;
        bool across;
    } cases[] = {{60, true}, {70, true}, {131, true}, {70, false}, {299, false}};
    for (const auto& c : cases) {
        const auto white = [&](int x, int y) { return (c.across ? x : y) < 100; };
        const Bitmap source = painted(c.across ? 300 : 4, c.across ? 4 : 300, 3, [&](int x, int y) {
            return white(x, y) ? Pixel{255, 255, 255} : Pixel{0, 0, 0};
        });
        const Bitmap out = resampled(source, c.across ? c.to : 4, c.across ? 4 : c.to);
        // For to = 70 the edge falls at 23.33 pixels. Pixels 0 to 22 must be pure white, pixel 23
        // straddles the edge, and pixels from 24 on must be black.
        const double edge = 100.0 * c.to / 300;
        double brightness = 0;
        for (int k = 0; k < c.to; ++k) {
            const Pixel p = c.across ? pixelAt(out, k, 2) : pixelAt(out, 2, k);
            brightness += p[0] / 255.0;
            // k + 1 <= edge means pixel k lies wholly before the edge, and k >= edge means wholly
            // after it. The straddling pixel is checked only through the brightness sum.
            if (k + 1 <= edge) {
                EXPECT_EQ(p[0], 255) << c.to << " pixel " << k;
            } else if (k >= edge) {
                EXPECT_EQ(p[0], 0) << c.to << " pixel " << k;
            }
        }
        EXPECT_NEAR(brightness, edge, 0.01) << c.to << (c.across ? " across" : " down");
    }
}

TEST(Resampling, AveragesDetailFinerThanAnOutputPixel) {
    // One-pixel checks reduced by 3.5: every output pixel covers both colours about equally,
    // where picking source pixels would show a coarse pattern.
    const Bitmap checks = painted(350, 350, 3, [](int x, int y) {
        return (x + y) % 2 ? Pixel{255, 255, 255} : Pixel{0, 0, 0};
    });
    const Bitmap out = resampled(checks, 100, 100);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // The green channel of every output pixel must land within 10 of mid-grey.
            ASSERT_NEAR(pixelAt(out, x, y)[1], 127.5, 10) << x << "," << y;
        }
    }
}

TEST(Resampling, KeepsAlphaPremultiplied) {
    // Transparent left of source pixel 50, opaque red at half coverage to the right.
    const Bitmap source = painted(100, 8, 4, [](int x, int) {
        return x < 50 ? Pixel{0, 0, 0, 0} : Pixel{128, 0, 0, 128};
    });
    const Bitmap out = resampled(source, 15, 2);
    EXPECT_EQ(pixelAt(out, 0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixelAt(out, 14, 1), (Pixel{128, 0, 0, 128}));
    const Pixel edge = pixelAt(out, 7, 0); // covers source 46.7 to 53.3: half each
    EXPECT_NEAR(edge[3], 64, 1);
    // With premultiplied alpha, a colour channel can never exceed alpha.
    EXPECT_LE(edge[0], edge[3]);
}

// The source rows carry 5 bytes of padding and the target rows 8. The target starts filled with 1,
// 2, 3, 4, so every pixel must be overwritten to pass.
TEST(Resampling, WritesFourByteBlueGreenRedAlphaIntoTheTargetsRows) {
    const struct {
        Pixel source;
        Pixel written;
    } cases[] = {
        {{10, 20, 30}, {30, 20, 10, 255}},    // RGB becomes opaque
        {{10, 20, 30, 40}, {30, 20, 10, 40}}, // RGBA keeps its alpha
    };
    for (const auto& c : cases) {
        // Padded rows on both sides: the padding is neither read nor written.
        const Bitmap source = painted(
            9, 6, static_cast<int>(c.source.size()), [&](int, int) { return c.source; }, 5);
        Bitmap target = painted(
            4, 3, 4,
            [](int, int) {
                return Pixel{1, 2, 3, 4};
            },
            8);
        ASSERT_TRUE(resampleInto(source, target, PixelOrder::bgra));
        for (int y = 0; y < target.height; ++y) {
            for (int x = 0; x < target.width; ++x) {
                EXPECT_EQ(pixelAt(target, x, y), c.written) << x << "," << y;
            }
            const std::uint8_t* pad = target.row(y) + target.width * 4;
            // The 8 bytes after each target row must still hold 0xEE.
            EXPECT_TRUE(std::all_of(pad, pad + 8, [](std::uint8_t v) { return v == 0xEE; }));
        }
    }
}

// An empty source, a two-channel source, and a zero or negative size each give an empty bitmap.
// resampleInto returns false for a three-channel target in bgra order and for an empty target.
TEST(Resampling, RefusesWhatItCannotResample) {
    const Bitmap rgb = flat(4, 4, {1, 2, 3});
    const Bitmap grey = flat(4, 4, {9, 9});
    EXPECT_TRUE(resampled(Bitmap{}, 2, 2).empty());
    EXPECT_TRUE(resampled(grey, 2, 2).empty());
    EXPECT_TRUE(resampled(rgb, 0, 2).empty());
    EXPECT_TRUE(resampled(rgb, 2, -1).empty());
    Bitmap threeChannels = Bitmap::allocate(2, 2, 3);
    EXPECT_FALSE(resampleInto(rgb, threeChannels, PixelOrder::bgra));
    Bitmap none;
    EXPECT_FALSE(resampleInto(rgb, none, PixelOrder::source));
}
