// Loading a mark as traced logos come: 5,000 small curved paths, one colour or two. Each load
// reads the file, measures it, parses it and decides whether it can be recoloured; the parts are
// timed apart too. Then the first raster in each colour, as when auto first turns black during a
// drag; a raster again at the same size; and drawing at the size a 24 MP copy draws it.
// Last, what starting a run waits for the mark, read in the background since it was chosen.
// Usage: bench_mark [runs]
#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include "engine/Bitmap.h"
#include "engine/mark/Limits.h"
#include "engine/mark/Mark.h"
#include "engine/mark/MarkImage.h"
#include "session/MarkLoader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using orvane::Bitmap;
using orvane::Mark;
using orvane::MarkColor;
using orvane::Rect;

double nowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// This thread's own CPU time: on a shared machine the wall time also holds other processes.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times `work` alone, after `before` each time.
void report(const char* what, int runs, const std::function<void()>& work,
            const std::function<void()>& before = {}) {
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        if (before) {
            before();
        }
        const double wall0 = nowMs();
        const double cpu0 = threadCpuMs();
        work();
        cpu.push_back(threadCpuMs() - cpu0);
        wall.push_back(nowMs() - wall0);
    }
    std::printf("%-36s n=%2d wall median %7.2f max %7.2f | CPU median %7.2f min %7.2f ms\n", what,
                runs, median(wall), *std::max_element(wall.begin(), wall.end()), median(cpu),
                *std::min_element(cpu.begin(), cpu.end()));
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(3, std::stoi(argv[1])) : 15;
    orvane::test::TempDir dir;
    const auto white = dir.write("white.svg", orvane::test::tracedSvg(5000));
    const auto twoColours =
        dir.write("two.svg", orvane::test::tracedSvg(5000, "#1d3c6e", "#e8a33d"));

    report("load, 5,000 paths, white", runs, [&] { Mark mark(white); });
    report("load, 5,000 paths, two colours", runs, [&] { Mark mark(twoColours); });
    {
        const Mark mark(white);
        report("  its twin, the writer's mark", runs, [&] { (void)mark.twin(); });
    }
    // What Start waits for: the mark read by a worker in the background when it was chosen, by
    // a user who took a moment over the rest of the setup; and by one who starts at once.
    {
        orvane::MarkLoader loader(
            std::make_shared<orvane::workers::Pool>(orvane::workers::workerOptions(2)));
        std::string problem;
        const auto start = [&] { (void)loader.mark(white, problem); };
        report("start, mark chosen 1 s before", runs, start, [&] {
            loader.prepare(white);
            std::this_thread::sleep_for(std::chrono::seconds(1));
        });
        report("start, mark chosen just before", runs, start, [&] { loader.prepare(white); });
    }
    // Where a load's time goes, besides reading the file.
    const std::string text = orvane::test::fileBytes(white);
    report("  measuring it for the renderer", runs,
           [&] { (void)orvane::withinDrawingLimits(text); });
    report("  parsing it", runs, [&] { orvane::MarkImage artwork(text); });
    {
        // Each on an artwork of its own: a second check at the same size would reuse the first
        // one's raster.
        std::vector<orvane::MarkImage> artworks;
        for (int i = 0; i < runs; ++i) {
            artworks.emplace_back(text);
        }
        int next = 0;
        report("  the colour check", runs,
               [&] { (void)Mark::isRecolorable(artworks[static_cast<std::size_t>(next++)]); });
    }

    // The default size is 22% of the photo's width: on the stage, which shows a 24 MP photo
    // about 760 pixels wide, and on the copy itself.
    const double aspect = Mark(white).facts().aspect;
    const struct {
        const char* name;
        double width;
    } sizes[] = {{"stage 1x", 170}, {"stage 2x", 340}, {"24 MP copy", 1320}};
    const auto colourName = [](MarkColor color) {
        return color == MarkColor::white ? "white" : "black";
    };

    // A colour's first use, as when auto turns black for the first time during a drag.
    for (const MarkColor color : {MarkColor::white, MarkColor::black}) {
        std::vector<std::unique_ptr<Mark>> marks;
        for (int i = 0; i < runs; ++i) {
            marks.push_back(std::make_unique<Mark>(white));
        }
        int next = 0;
        const std::string what = std::string("first ") + colourName(color) + " raster, stage 1x";
        report(what.c_str(), runs, [&] {
            const auto& fresh = marks[static_cast<std::size_t>(next++)];
            (void)fresh->image(color)->rasterize({0, 0, 170, 170 / aspect});
        });
    }

    Mark mark(white);
    for (const auto& size : sizes) {
        for (const MarkColor color : {MarkColor::white, MarkColor::black}) {
            const Rect rect{0.5, 0.5, size.width, size.width / aspect};
            (void)mark.image(color);
            const std::string raster =
                std::string("raster again, ") + colourName(color) + ", " + size.name;
            report(raster.c_str(), runs, [&] { (void)mark.image(color)->rasterize(rect); });
        }
    }
    // The copy draws straight onto the photo's pixels under the mark.
    Bitmap under = Bitmap::allocate(1322, static_cast<int>(1320 / aspect) + 2, 3);
    for (const MarkColor color : {MarkColor::white, MarkColor::black}) {
        const std::string what = std::string("draw, ") + colourName(color) + ", 24 MP copy";
        report(what.c_str(), runs, [&] {
            mark.image(color)->draw(under, {0.5, 0.5, 1320, 1320 / aspect}, 0.7,
                                    orvane::BlendMode::normal);
        });
    }
    return 0;
}
