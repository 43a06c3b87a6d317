// The session's main-thread costs: stamping (colour sampling, naming, queueing the write and
// moving on) and the time from loading a 24 MP JPEG to its preview being on screen, beside the
// engine's bare preview decode.
#include "engine/PhotoReader.h"
#include "session/Session.h"
#include "support/PhotoFixtures.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <numeric>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void print(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size();
    std::printf("%-46s n=%2zu  median %8.2f ms  mean %8.2f ms  max %8.2f ms\n", what, ms.size(),
                ms[ms.size() / 2], mean, ms.back());
}

void processEventsUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    constexpr int photoCount = 8;

    orvane::test::TempDir dir;
    const fs::path folder = dir / "Trip";
    fs::create_directories(folder);
    orvane::test::writePhoto(orvane::test::photoLike(6000, 4000), folder / "photo-1.jpg");
    for (int i = 2; i <= photoCount; ++i) {
        fs::copy_file(folder / "photo-1.jpg", folder / ("photo-" + std::to_string(i) + ".jpg"));
    }
    std::ofstream(dir / "mark.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
           "<rect width=\"200\" height=\"100\" fill=\"white\"/></svg>";

    // The engine alone.
    std::vector<double> bare;
    for (int i = 1; i <= photoCount; ++i) {
        const auto start = Clock::now();
        const auto preview =
            orvane::Exporter::preview(folder / ("photo-" + std::to_string(i) + ".jpg"), 3000);
        bare.push_back(millisecondsSince(start));
        if (!preview) {
            std::fprintf(stderr, "preview failed\n");
            return 1;
        }
    }

    auto settings = std::make_unique<QSettings>(
        QString::fromStdString((dir / "settings.ini").string()), QSettings::IniFormat);
    settings->setValue("folderPath", QString::fromStdString(folder.string()));
    settings->setValue("svgPath", QString::fromStdString((dir / "mark.svg").string()));
    orvane::Session session({.defaults = std::move(settings)});
    session.setShowHelp(false);

    // From load to preview on screen, through the preview worker and the main thread.
    std::vector<double> loaded;
    session.start();
    session.waitUntilIdle();
    for (int i = 0; i < photoCount; ++i) {
        const auto start = Clock::now();
        session.load(i);
        processEventsUntil([&] { return !session.preview().empty(); });
        loaded.push_back(millisecondsSince(start));
    }

    // Stamping with auto colour, each time with the photo's preview on screen.
    std::vector<double> stamping;
    session.load(0);
    for (int i = 0; i < photoCount; ++i) {
        processEventsUntil([&] { return !session.preview().empty(); });
        const auto start = Clock::now();
        session.stampAndAdvance();
        stamping.push_back(millisecondsSince(start));
    }
    const auto writeStart = Clock::now();
    session.waitUntilIdle();
    const double writes = millisecondsSince(writeStart);

    print("Exporter::preview, 24 MP JPEG to 3000 px", bare);
    print("Session load to preview installed", loaded);
    print("Session stampAndAdvance (auto colour), main", stamping);
    std::printf("%-46s %d copies written, %d failed, last ones took %.0f ms after done\n",
                "Write worker", session.writtenCount(), photoCount - session.writtenCount(),
                writes);
    return 0;
}
