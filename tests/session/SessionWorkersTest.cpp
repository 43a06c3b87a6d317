#include "SessionFixture.h"

#include "engine/ExportError.h"
#include "workers/Work.h"

#include <QTest>
#include <QTimer>
#include <set>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using Phase = Session::Phase;
using PhotoStatus = ReviewQueue::PhotoStatus;

// The workers of the tests' build, which misbehave for a file by its name. A short deadline
// ends the ones that hang without using the processor.
workers::PoolOptions trialWorkers() {
    workers::PoolOptions options = workers::workerOptions(2);
    options.program = ORVANE_TRIAL_WORKER_PROGRAM;
    options.taskDeadline = std::chrono::seconds(4);
    return options;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// However a worker fails on a photo, the run shows the photo's sentence in its place, writes no
// copy of it and goes on: the other photo is stamped and can be shown again.
TEST_F(SessionTest, APhotoThatEndsItsWorkerFailsAloneWithItsSentence) {
    const std::vector<std::string> trials = {"trial-abort.jpg",    "trial-allocate.jpg",
                                             "trial-loop.jpg",     "trial-open.jpg",
                                             "trial-segfault.jpg", "trial-sleep.jpg"};
    std::vector<std::string> names = {"normal.jpg"};
    names.insert(names.end(), trials.begin(), trials.end());
    const fs::path trip = makeTrip(names);
    const auto session = makeSession(trialWorkers());
    session->setShowHelp(false);
    session->start();
    ASSERT_EQ(session->phase(), Phase::review);
    ReviewQueue& queue = session->queue();
    ASSERT_EQ(queue.photos().size(), qsizetype(names.size()));

    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        waitForStage(queue);
        ASSERT_EQ(queue.currentPhoto(), qpath(trip / names[i]));
        const bool normal = i == 0;
        EXPECT_EQ(queue.previewState(), normal ? ReviewQueue::PreviewState::shown
                                               : ReviewQueue::PreviewState::unreadable);
        EXPECT_EQ(queue.previewProblem(),
                  normal ? QString() : QStringLiteral("Could not read %1.").arg(names[i].c_str()));
        EXPECT_TRUE(session->handle(returnKey()));
    }
    EXPECT_EQ(session->phase(), Phase::done);

    // Each one stamped all the same, as a copy ordered before its photo failed would be.
    const fs::path out = dir / "Trip watermarked";
    const run::Naming naming{"{name}", out, "Trip", ClashPolicy::overwrite};
    workers::Pool reader(workers::workerOptions(1));
    const auto mark = workers::readMark(reader, dir / "mark.svg").mark;
    ASSERT_TRUE(mark);
    for (const std::string& trial : trials) {
        const QString photo = qpath(trip / trial);
        queue.write(
            queue.copyOrder(photo, naming, session->editor().placement(), defaultJpegCopies), mark);
    }
    queue.waitUntilIdle();

    EXPECT_EQ(queue.writtenCount(), 1);
    EXPECT_EQ(queue.statuses().value(qpath(trip / "normal.jpg")), PhotoStatus::stamped);
    for (const std::string& trial : trials) {
        SCOPED_TRACE(trial);
        const QString photo = qpath(trip / trial);
        EXPECT_EQ(queue.statuses().value(photo), PhotoStatus::failed);
        EXPECT_EQ(queue.problem(photo).toStdString(), ExportError::cannotRead(trip / trial).what());
    }
    // No copy of a trial photo, finished or not, and nothing beside the originals.
    EXPECT_EQ(namesIn(out), std::set<std::string>{"normal.jpg"});
    EXPECT_EQ(namesIn(trip), std::set<std::string>(names.begin(), names.end()));

    // The app goes on with workers that replaced the ones that failed.
    session->jump(0);
    waitForStage(queue);
    EXPECT_EQ(queue.previewState(), ReviewQueue::PreviewState::shown);
}

// Moving to a photo never waits for its worker, not even for one that hangs: the photo shows as
// loading, with no size, while the window goes on, and its sentence once the worker is ended.
TEST_F(SessionTest, APhotoThatHangsItsWorkerNeverHoldsUpTheWindow) {
    const fs::path trip = makeTrip({"a.jpg", "b.jpg", "trial-sleep.jpg"});
    const auto session = makeSession(trialWorkers());
    session->setShowHelp(false);
    session->start();
    ReviewQueue& queue = session->queue();
    waitForStage(queue);

    session->jump(2); // a jump: nothing was read ahead of it
    EXPECT_EQ(queue.currentPhoto(), qpath(trip / "trial-sleep.jpg"));
    EXPECT_EQ(queue.previewState(), ReviewQueue::PreviewState::loading);
    EXPECT_EQ(queue.photoSize(), Size{});
    EXPECT_FALSE(queue.photoInfo().has_value());
    EXPECT_TRUE(queue.previewProblem().isEmpty());
    EXPECT_TRUE(queue.statuses().isEmpty());
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return turned; }));
    session->handle(returnKey()); // nothing is stamped unseen
    EXPECT_EQ(queue.index(), 2);
    EXPECT_EQ(queue.pendingWrites(), 0);

    waitForStage(queue);
    EXPECT_EQ(queue.previewState(), ReviewQueue::PreviewState::unreadable);
    EXPECT_EQ(queue.previewProblem(), QStringLiteral("Could not read trial-sleep.jpg."));
    EXPECT_EQ(queue.photoSize(), Size{});
    EXPECT_TRUE(session->handle(returnKey()));
    EXPECT_EQ(session->phase(), Phase::done);
    EXPECT_EQ(queue.statuses().value(qpath(trip / "trial-sleep.jpg")), PhotoStatus::failed);
    EXPECT_EQ(queue.pendingWrites(), 0);
}

TEST_F(SessionTest, AMarkThatEndsItsWorkerIsRefusedOnSetup) {
    makeTrip({"a.jpg"});
    writeMark(dir / "trial-abort.svg");
    chooser->answers = {qpath(dir / "trial-abort.svg")};
    const auto session = makeSession(trialWorkers());
    session->chooseSVG();
    session->start();
    EXPECT_EQ(session->phase(), Phase::setup);
    EXPECT_EQ(session->setupMessage(), QStringLiteral("Could not read trial-abort.svg as an SVG."));
}

} // namespace
} // namespace orvane::test
