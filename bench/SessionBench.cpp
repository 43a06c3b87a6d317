// The session's main-thread costs on 24 MP JPEGs: stamping with auto colour (sampling the
// preview, naming the copy, queueing the write and moving to the next photo), and the time from
// loading a photo to its preview being installed, beside the engine's bare preview decode.
// Wall time and the main thread's own CPU time: on a small machine the wall time of a call also
// holds the moments the scheduler gives its core to the preview and write workers.
// Then Return as a user presses it, after looking at each photo for two seconds: from Return to
// the next photo's preview on the stage while the copy just stamped is being written, for 24 MP
// JPEGs and for the iPhone grid HEICs of the photo corpus (/work/shared/corpus), when it is there.
// Usage: bench_session [photos]
#include "engine/photo/PhotoReader.h"
#include "session/Session.h"
#include "support/PhotoFixtures.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace photo = orvane::photo;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double wallMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Samples {
    std::vector<double> wall;
    std::vector<double> cpu;

    // Times `work` on the calling thread.
    void time(const std::function<void()>& work) {
        const double cpu0 = threadCpuMs();
        const double wall0 = wallMs();
        work();
        wall.push_back(wallMs() - wall0);
        cpu.push_back(threadCpuMs() - cpu0);
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double maximum(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

void print(const char* what, const Samples& s, bool withCpu = true) {
    std::printf("%-44s n=%2zu  wall median %7.2f max %7.2f ms", what, s.wall.size(), median(s.wall),
                maximum(s.wall));
    if (withCpu) {
        std::printf("  | main-thread CPU median %6.2f max %6.2f ms", median(s.cpu), maximum(s.cpu));
    }
    std::printf("\n");
}

// Sleeps between events, as an application's event loop does: a loop that kept polling would
// take a core from the workers it waits for.
void processEventsUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

bool onStage(const orvane::Session& session) {
    return session.queue().previewState() != orvane::ReviewQueue::PreviewState::loading;
}

// A user's look at the photo on the stage: the session goes on delivering its workers' reports.
void look(double seconds) {
    bool looked = false;
    QTimer::singleShot(static_cast<int>(seconds * 1e3), [&] { looked = true; });
    processEventsUntil([&] { return looked; });
}

std::unique_ptr<QSettings> settingsFor(const fs::path& dir, const fs::path& folder,
                                       const fs::path& mark) {
    auto settings = std::make_unique<QSettings>(
        QString::fromStdString((dir / (folder.filename().string() + ".ini")).string()),
        QSettings::IniFormat);
    settings->setValue("folderPath", QString::fromStdString(folder.string()));
    settings->setValue("svgPath", QString::fromStdString(mark.string()));
    return settings;
}

struct Returns {
    Samples samples;
    int atOnce = 0; // on the stage as Return came back: decoded ahead in time
};

// A run through every photo of `folder`, two seconds on each: Return to the next preview shown.
Returns returnAfterLooking(const fs::path& dir, const fs::path& folder, const fs::path& mark) {
    orvane::Session session({.defaults = settingsFor(dir, folder, mark)});
    session.setShowHelp(false);
    session.start();
    processEventsUntil([&] { return onStage(session); });
    Returns returns;
    while (session.phase() == orvane::Session::Phase::review && !session.queue().atLast()) {
        look(2.0);
        returns.samples.time([&] {
            session.stampAndAdvance();
            returns.atOnce += onStage(session) ? 1 : 0;
            processEventsUntil([&] { return onStage(session); });
        });
    }
    session.queue().waitUntilIdle();
    return returns;
}

// `count` copies of the corpus' iPhone HEICs in a folder of their own; empty without a corpus.
fs::path heicFolder(const fs::path& dir, int count) {
    const fs::path corpus = fs::path(ORVANE_SOURCE_DIR) / ".." / "shared" / "corpus" / "heic";
    const fs::path sources[] = {corpus / "apple-iphonexsmax.heic",
                                corpus / "apple-iphonexr-o6.heic"};
    for (const auto& source : sources) {
        if (!fs::is_regular_file(source)) {
            return {};
        }
    }
    const fs::path folder = dir / "Phone";
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        fs::copy_file(sources[i % 2], folder / ("IMG_" + std::to_string(1000 + i) + ".heic"));
    }
    return folder;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int photoCount = argc > 1 ? std::max(2, std::stoi(argv[1])) : 8;

    orvane::test::TempDir dir;
    const fs::path folder = dir / "Trip";
    fs::create_directories(folder);
    const auto photo = [&](int i) { return folder / ("photo-" + std::to_string(i) + ".jpg"); };
    orvane::test::writePhoto(orvane::test::photoLike(6000, 4000), photo(0));
    for (int i = 1; i < photoCount; ++i) {
        fs::copy_file(photo(0), photo(i));
    }
    std::ofstream(dir / "mark.svg")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
           "<rect width=\"200\" height=\"100\" fill=\"white\"/></svg>";

    // The engine alone, on this thread.
    Samples bare;
    Samples facts;
    for (int i = 0; i < photoCount; ++i) {
        bare.time([&] { (void)photo::preview(photo(i), 3000); });
        facts.time([&] { (void)photo::info(photo(i)); });
    }

    auto settings = std::make_unique<QSettings>(
        QString::fromStdString((dir / "settings.ini").string()), QSettings::IniFormat);
    settings->setValue("folderPath", QString::fromStdString(folder.string()));
    settings->setValue("svgPath", QString::fromStdString((dir / "mark.svg").string()));
    orvane::Session session({.defaults = std::move(settings)});
    session.setShowHelp(false);
    session.start();
    session.queue().waitUntilIdle();

    // From load to the preview installed, through the preview worker and back.
    Samples loaded;
    for (int i = 0; i < photoCount; ++i) {
        loaded.time([&] {
            session.load(i);
            processEventsUntil([&] { return !session.queue().preview().empty(); });
        });
    }

    // Stamping with the preview on screen: first with both workers idle and the auto colour
    // already sampled, as the stage does when it draws the mark; then back to back, sampling
    // anew, while the copies before are still being written.
    Samples colour;
    Samples naming;
    Samples stampingIdle;
    session.load(0);
    for (int i = 0; i < photoCount; ++i) {
        session.queue().waitUntilIdle();
        colour.time([&] { (void)session.resolvedColor(); });
        naming.time([&] { (void)session.outputPath(session.queue().currentPhoto()); });
        stampingIdle.time([&] { session.stampAndAdvance(); });
    }
    session.queue().waitUntilIdle();
    session.jump(0);
    Samples stampingBusy;
    for (int i = 0; i < photoCount; ++i) {
        processEventsUntil([&] { return !session.queue().preview().empty(); });
        stampingBusy.time([&] { session.stampAndAdvance(); });
    }
    Samples drain;
    drain.time([&] { session.queue().waitUntilIdle(); });

    const Returns returnJpeg = returnAfterLooking(dir.path(), folder, dir / "mark.svg");
    const fs::path phone = heicFolder(dir.path(), std::min(photoCount, 5));
    const Returns returnHeic =
        phone.empty() ? Returns{} : returnAfterLooking(dir.path(), phone, dir / "mark.svg");

    print("photo::preview, 24 MP JPEG to 3000 px", bare, false);
    print("photo::info, 24 MP JPEG", facts, false);
    print("load to preview installed", loaded, false);
    print("resolvedColor, auto, preview on screen", colour);
    print("outputPath", naming);
    print("stampAndAdvance, idle, colour already shown", stampingIdle);
    print("stampAndAdvance, while writing, colour anew", stampingBusy);
    std::printf("%-44s %d of %d photos written; the last ones took %.0f ms after done\n",
                "write worker", session.queue().writtenCount(), photoCount, drain.wall.front());
    const auto printReturns = [](const char* what, const Returns& returns) {
        print(what, returns.samples);
        std::printf("%-44s %d of %zu on the stage as Return came back\n", "", returns.atOnce,
                    returns.samples.wall.size());
    };
    printReturns("Return after 2 s, 24 MP JPEG, to next preview", returnJpeg);
    if (returnHeic.samples.wall.empty()) {
        std::printf("Return after 2 s, 12 MP grid HEIC: no photo corpus\n");
    } else {
        printReturns("Return after 2 s, 12 MP grid HEIC, to next", returnHeic);
    }
    return session.queue().writtenCount() == photoCount ? 0 : 1;
}
