// The queue rail on a long run: building and first painting the rail, scrolling its list one
// frame at a time, and moving the current photo or giving it a status with the rail following
// (the session's own load included), on runs of 500 and 5,000 photos.
// Usage: bench_rail [photos]
#include "support/ReviewFixture.h"

#include "screens/QueueModel.h"
#include "screens/QueueRail.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace orvane;

double timeMs(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void report(const char* what, int photos, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    std::printf("%-36s %5d photos  n=%3zu  median %7.2f  max %7.2f ms\n", what, photos,
                samples.size(), samples[samples.size() / 2], samples.back());
}

void bench(int count) {
    std::vector<test::PhotoSpec> specs;
    for (int i = 1; i <= count; ++i) {
        specs.push_back({"IMG_" + std::to_string(10000 + i).substr(1) + ".jpg"});
    }
    test::ReviewRun run(specs);

    std::vector<double> open;
    for (int round = 0; round < 5; ++round) {
        open.push_back(timeMs([&] {
            QueueRail rail(*run.environment);
            rail.resize(rail.width(), 800);
            (void)rail.grab();
        }));
    }
    report("build and first paint", count, open);

    QueueRail rail(*run.environment);
    rail.resize(rail.width(), 800);
    rail.show();
    QApplication::processEvents();
    QScrollBar* bar = rail.list()->verticalScrollBar();
    std::vector<double> frames;
    for (int frame = 0; frame < 200; ++frame) {
        frames.push_back(timeMs([&] {
            bar->setValue(bar->maximum() * frame / 199);
            rail.list()->viewport()->repaint();
        }));
    }
    report("scroll and repaint one frame", count, frames);

    // The session's load also reads the photo's facts; the difference to the bare session
    // (bench_session) is the rail's part.
    std::vector<double> moves;
    for (int step = 0; step < 50; ++step) {
        const int target = (step * 7919) % count;
        moves.push_back(timeMs([&] { run.session->jump(target); }));
    }
    report("jump with the rail following", count, moves);

    // Each skip gives a photo its first status, which the rail looks up for every row.
    run.session->jump(0);
    std::vector<double> skips;
    for (int step = 0; step < std::min(50, count - 1); ++step) {
        skips.push_back(timeMs([&] { run.session->skip(); }));
    }
    report("skip with the rail following", count, skips);
    run.settle();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (argc > 1) {
        bench(std::max(1, std::atoi(argv[1])));
        return 0;
    }
    for (const int count : {500, 5000}) {
        bench(count);
    }
    return 0;
}
