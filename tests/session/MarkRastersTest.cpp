#include "session/MarkRasters.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <new>
#include <semaphore>
#include <stdexcept>
#include <vector>

namespace orvane {
namespace {

// A raster of `size`, its x naming the function that drew it.
MarkRaster rasterOf(Size size, int drawer) {
    // Width and height are rounded up, so 120.5 by 60.25 gives a 121 by 61 bitmap.
    return {drawer, 0,
            Bitmap::allocate(static_cast<int>(std::ceil(size.width)),
                             static_cast<int>(std::ceil(size.height)), 4)};
}

// A draw function that notes what it is asked for; held at `gate` when it has one.
struct Drawer {
    int name = 1;
    // Guards asked, which the draw function fills from another thread while the test thread reads
    // it through count().
    std::mutex mutex;
    std::vector<std::pair<MarkColor, Size>> asked;
    // started tells the test that a held draw has begun, and gate keeps that draw blocked until
    // the test releases it. Both start at zero, so each acquire waits for a release.
    std::binary_semaphore started{0};
    std::binary_semaphore gate{0};
    // Atomic because the test clears it while a draw may be reading it. Clearing it before
    // releasing gate lets later draws run straight through.
    std::atomic<bool> held = false;

    MarkRasters::Draw draw() {
        return [this](MarkColor color, Size size) {
            {
                const std::lock_guard lock(mutex);
                asked.emplace_back(color, size);
            }
            if (held) {
                started.release();
                gate.acquire();
            }
            return std::optional(rasterOf(size, name));
        };
    }
    std::size_t count() {
        const std::lock_guard lock(mutex);
        return asked.size();
    }
};

constexpr Size small{100, 50};
constexpr Size large{120.5, 60.25};

TEST(MarkRasters, TheExactRasterArrivesAndIsKeptForEveryLaterAsk) {
    Drawer drawer;
    MarkRasters rasters;
    rasters.setDraw(drawer.draw());
    QSignalSpy drawn(&rasters, &MarkRasters::drawn);

    EXPECT_FALSE(rasters.raster(MarkColor::white, small)); // nothing to stand in yet
    rasters.waitUntilIdle();
    EXPECT_EQ(drawn.count(), 1);
    // Each of the three asks is served from the kept raster, so neither the drawer nor the signal
    // fires again.
    for (int ask = 0; ask < 3; ++ask) {
        const auto shown = rasters.raster(MarkColor::white, small);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->exact);
        EXPECT_EQ(shown->size, small);
        EXPECT_EQ(shown->raster.pixels.width, 100);
    }
    rasters.waitUntilIdle();
    EXPECT_EQ(drawer.count(), 1u);
    EXPECT_EQ(drawn.count(), 1);
}

TEST(MarkRasters, TheNearestOfTheSameColourStandsInUntilTheExactOneIsIn) {
    Drawer drawer;
    MarkRasters rasters;
    rasters.setDraw(drawer.draw());
    for (const Size size : {Size{10, 5}, small}) {
        rasters.raster(MarkColor::black, size);
        rasters.waitUntilIdle();
    }

    QSignalSpy drawn(&rasters, &MarkRasters::drawn);
    const auto standIn = rasters.raster(MarkColor::black, large);
    ASSERT_TRUE(standIn);
    EXPECT_FALSE(standIn->exact);
    // Of the two kept black rasters, 100 by 50 is the one returned for the 120.5 by 60.25 request.
    EXPECT_EQ(standIn->size, small);
    rasters.waitUntilIdle();
    EXPECT_EQ(drawn.count(), 1);
    const auto exact = rasters.raster(MarkColor::black, large);
    ASSERT_TRUE(exact);
    EXPECT_TRUE(exact->exact);
    EXPECT_EQ(exact->raster.pixels.width, 121); // every pixel the size touches

    EXPECT_FALSE(rasters.raster(MarkColor::white, large)); // another colour never stands in
}

TEST(MarkRasters, WhileOneIsDrawnOnlyTheNewestSizeAskedForWaits) {
    Drawer drawer;
    drawer.held = true;
    MarkRasters rasters;
    rasters.setDraw(drawer.draw());
    // This first draw starts and blocks at the gate, so the six asks below all arrive while it is
    // held.
    rasters.raster(MarkColor::white, {10, 5});
    drawer.started.acquire();
    for (const double width : {20, 30, 40}) {
        rasters.raster(MarkColor::white, {width, width / 2});
        rasters.raster(MarkColor::white, {width, width / 2}); // asked again by the next paint
    }
    drawer.held = false;
    drawer.gate.release();
    rasters.waitUntilIdle();

    // One draw for 10 by 5 and one for 40 by 20. The queued 20 and 30 were replaced by newer
    // sizes, and the repeated asks were not queued twice.
    ASSERT_EQ(drawer.count(), 2u);
    EXPECT_EQ(drawer.asked[0].second, (Size{10, 5}));
    EXPECT_EQ(drawer.asked[1].second, (Size{40, 20}));
    for (const double width : {10, 40}) {
        const auto shown = rasters.raster(MarkColor::white, {width, width / 2});
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->exact) << width;
    }
}

TEST(MarkRasters, ARasterThatCannotBeDrawnLeavesTheStandInAndIsNotAskedForAgain) {
    const struct {
        const char* name;
        std::function<std::optional<MarkRaster>()> fails;
    } cases[] = {
        {"nothing", [] { return std::optional<MarkRaster>(); }},
        {"no pixels", [] { return std::optional(MarkRaster{}); }},
        {"out of memory", []() -> std::optional<MarkRaster> { throw std::bad_alloc(); }},
        {"a library's error", []() -> std::optional<MarkRaster> { throw std::runtime_error("x"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        MarkRasters rasters;
        rasters.setDraw([&](MarkColor, Size size) {
            ++calls;
            return size == small ? std::optional(rasterOf(size, 1)) : c.fails();
        });
        rasters.raster(MarkColor::white, small);
        rasters.waitUntilIdle();

        QSignalSpy drawn(&rasters, &MarkRasters::drawn);
        for (int ask = 0; ask < 2; ++ask) {
            const auto shown = rasters.raster(MarkColor::white, large);
            ASSERT_TRUE(shown);
            EXPECT_FALSE(shown->exact);
            rasters.waitUntilIdle();
        }
        // One call draws the small raster and one is the first large ask. The second large ask
        // does not retry the size that failed.
        EXPECT_EQ(calls, 2);
        EXPECT_EQ(drawn.count(), 0);
    }
}

TEST(MarkRasters, ANewMarkForgetsTheLastOnesRastersEvenThoseStillBeingDrawn) {
    Drawer first;
    first.held = true;
    Drawer second;
    second.name = 2;
    MarkRasters rasters;
    rasters.setDraw(first.draw());
    rasters.raster(MarkColor::white, small);
    first.started.acquire();
    // Swapped while the first draw is still blocked, so that draw's result arrives after the
    // change and is not kept.
    rasters.setDraw(second.draw());
    first.held = false;
    first.gate.release();
    rasters.waitUntilIdle();

    // Nothing survives the swap, so this ask starts a draw with the second function.
    EXPECT_FALSE(rasters.raster(MarkColor::white, small));
    rasters.waitUntilIdle();
    const auto shown = rasters.raster(MarkColor::white, small);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->raster.x, 2);

    // An empty draw function leaves every ask unanswered, even after waiting.
    rasters.setDraw({});
    EXPECT_FALSE(rasters.raster(MarkColor::white, small));
    rasters.waitUntilIdle();
    EXPECT_FALSE(rasters.raster(MarkColor::white, small));
}

TEST(MarkRasters, ASizeWithoutAreaIsNeverDrawn) {
    Drawer drawer;
    MarkRasters rasters;
    rasters.setDraw(drawer.draw());
    // Zero width, negative height, NaN and infinity each count as having no area.
    for (const Size size : {Size{0, 5}, Size{5, -1}, Size{NAN, 5}, Size{INFINITY, 5}}) {
        EXPECT_FALSE(rasters.raster(MarkColor::white, size));
    }
    rasters.waitUntilIdle();
    EXPECT_EQ(drawer.count(), 0u);
}

} // namespace
} // namespace orvane
