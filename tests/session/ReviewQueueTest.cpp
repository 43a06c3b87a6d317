#include "SessionFixture.h"

#include "engine/photo/PhotoReader.h"
#include "engine/run/Plan.h"
#include "session/ReviewQueue.h"
#include "support/HostileFixtures.h"

#include <QTest>
#include <condition_variable>
#include <mutex>

namespace orvane::test {
namespace {

using PhotoStatus = ReviewQueue::PhotoStatus;
using PreviewState = ReviewQueue::PreviewState;

// Reads facts and previews as the engine does, counting the readings of each photo by name, and
// holds those of one photo until let go.
class CountingReader {
public:
    workers::PhotoReading read(const std::filesystem::path& photo) {
        {
            std::unique_lock lock(mutex_);
            const std::string name = photo.filename().string();
            ++decodes_[name];
            if (name == held_) {
                holding_ = true;
                released_.wait(lock, [&] { return held_.empty(); });
                holding_ = false;
            }
        }
        return {photo::info(photo), photo::preview(photo, run::previewMaxPixels)};
    }
    ReviewQueue::PreviewReader reader(const std::shared_ptr<CountingReader>& self) {
        return [self](const std::filesystem::path& photo) { return self->read(photo); };
    }
    int decodes(const std::string& name) {
        std::lock_guard lock(mutex_);
        return decodes_[name];
    }
    void hold(const std::string& name) {
        std::lock_guard lock(mutex_);
        held_ = name;
    }
    bool holding() {
        std::lock_guard lock(mutex_);
        return holding_;
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_.clear();
        released_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::map<std::string, int> decodes_;
    std::string held_;
    bool holding_ = false;
};

// A queue over two photos of "Trip", writing to "Trip watermarked", without a session.
class ReviewQueueTest : public SessionTest {
protected:
    std::shared_ptr<workers::Pool> pool =
        std::make_shared<workers::Pool>(workers::workerOptions(2));
    ReviewQueue queue{pool};
    std::filesystem::path trip;
    std::filesystem::path out;
    run::Naming naming;

    void SetUp() override {
        trip = makeTrip({"a.jpg", "b.jpg"});
        out = dir / "Trip watermarked";
        naming = {"{name}", out, "Trip", ClashPolicy::overwrite};
        queue.begin({qpath(trip / "a.jpg"), qpath(trip / "b.jpg")}, qpath(out));
    }
    void TearDown() override {
        queue.waitUntilIdle();
        SessionTest::TearDown();
    }
    std::shared_ptr<const workers::SharedMark> mark() const {
        return workers::readMark(*pool, dir / "mark.svg").mark;
    }
};

TEST_F(ReviewQueueTest, AQueueStartsEmpty) {
    const ReviewQueue fresh(pool);
    EXPECT_TRUE(fresh.photos().isEmpty());
    EXPECT_EQ(fresh.index(), 0);
    EXPECT_TRUE(fresh.currentPhoto().isEmpty());
    EXPECT_TRUE(fresh.preview().empty());
    EXPECT_TRUE(fresh.statuses().isEmpty());
    EXPECT_EQ(fresh.writtenCount(), 0);
    EXPECT_EQ(fresh.pendingWrites(), 0);
    EXPECT_TRUE(fresh.errorMessage().isEmpty());
}

TEST_F(ReviewQueueTest, LoadingShowsThePhotoAndItsPreview) {
    EXPECT_FALSE(queue.load(2));
    EXPECT_EQ(queue.index(), 0);
    ASSERT_TRUE(queue.load(1));
    EXPECT_EQ(queue.currentPhoto(), qpath(trip / "b.jpg"));
    EXPECT_TRUE(queue.atLast());
    // Its facts come with its preview, read by a worker while the main thread goes on.
    EXPECT_EQ(queue.previewState(), ReviewQueue::PreviewState::loading);
    EXPECT_EQ(queue.photoSize(), Size{});
    EXPECT_FALSE(queue.photoInfo().has_value());
    queue.waitUntilIdle();
    EXPECT_EQ(queue.photoSize(), (Size{1200, 800}));
    ASSERT_TRUE(queue.photoInfo().has_value());
    EXPECT_EQ(queue.photoInfo()->pixelSize, (Size{1200, 800}));
    EXPECT_FALSE(queue.preview().empty());
    EXPECT_EQ(queue.previewState(), ReviewQueue::PreviewState::shown);
    EXPECT_TRUE(queue.previewProblem().isEmpty());
    EXPECT_TRUE(queue.statuses().isEmpty());
}

// Whether its header fails or only its pixels, a photo that cannot be read is loading until its
// worker reports, then fails with the engine's sentence.
TEST_F(ReviewQueueTest, APhotoThatCannotBeReadFailsWithTheEnginesSentence) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"c-fake.jpg", "a text file, not a photo"},
        {"d-tables.jpg", jpegWithTableFault(JpegTableFault::undefinedHuffmanOfScan)},
    };
    QStringList photos{qpath(trip / "a.jpg")};
    for (const auto& c : cases) {
        std::ofstream(trip / c.name, std::ios::binary) << c.bytes;
        photos << qpath(trip / c.name);
    }
    queue.begin(photos, qpath(out));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const QString photo = qpath(trip / c.name);
        queue.load(0);
        queue.load(static_cast<int>(i) + 1); // a jump: nothing was decoded ahead of it
        EXPECT_EQ(queue.previewState(), ReviewQueue::PreviewState::loading);
        queue.waitUntilIdle();
        const QString sentence = QStringLiteral("Could not read %1.").arg(c.name);
        EXPECT_EQ(queue.previewState(), ReviewQueue::PreviewState::unreadable);
        EXPECT_EQ(queue.previewProblem(), sentence);
        EXPECT_EQ(queue.statuses().value(photo), PhotoStatus::failed);
        EXPECT_EQ(queue.problem(photo), sentence);
        queue.markSkipped(photo); // skipping it hides nothing
        EXPECT_EQ(queue.statuses().value(photo), PhotoStatus::failed);
    }
    queue.load(0);
    EXPECT_TRUE(queue.previewProblem().isEmpty());
}

TEST_F(ReviewQueueTest, OnlyTheNewestPreviewIsInstalled) {
    writeGreyPhoto(trip / "b.jpg", 200, 300); // portrait, unlike a
    originals[trip / "b.jpg"] = readFile(trip / "b.jpg");
    std::ofstream(trip / "c.jpg") << "not a photo";
    queue.begin({qpath(trip / "a.jpg"), qpath(trip / "b.jpg"), qpath(trip / "c.jpg")}, qpath(out));
    queue.load(0);
    const int generation = queue.previewGeneration();
    queue.load(1);
    EXPECT_EQ(queue.previewGeneration(), generation + 1);
    EXPECT_TRUE(queue.preview().empty());
    queue.waitUntilIdle();
    EXPECT_GT(queue.preview().height, queue.preview().width);

    // The newest decode fails: nothing is shown, although an older one succeeded.
    queue.load(0);
    queue.load(2);
    queue.waitUntilIdle();
    EXPECT_TRUE(queue.preview().empty());
    EXPECT_EQ(queue.photoSize(), Size{});
    EXPECT_FALSE(queue.photoInfo().has_value());
}

TEST_F(ReviewQueueTest, EndingLeavesTheRunAndDropsADecodeInFlight) {
    queue.load(0);
    queue.markSkipped(qpath(trip / "a.jpg"));
    queue.load(1); // queues the decode of the second photo's preview
    queue.end();
    EXPECT_TRUE(queue.photos().isEmpty());
    EXPECT_TRUE(queue.statuses().isEmpty());
    EXPECT_TRUE(queue.preview().empty());
    EXPECT_EQ(queue.photoSize(), Size{});
    EXPECT_FALSE(queue.photoInfo().has_value());
    EXPECT_EQ(queue.index(), 1); // kept until the next run loads its first photo

    // The preview decoded for the run that was left is not installed afterwards.
    queue.waitUntilIdle();
    EXPECT_TRUE(queue.preview().empty());
}

TEST_F(ReviewQueueTest, TheNextPhotosPreviewIsDecodedAheadAndShownWithoutANewDecode) {
    const auto reader = std::make_shared<CountingReader>();
    ReviewQueue ahead(pool, nullptr, reader->reader(reader));
    writeGreyPhoto(trip / "c.jpg", 1200, 800);
    originals[trip / "c.jpg"] = readFile(trip / "c.jpg");
    ahead.begin({qpath(trip / "a.jpg"), qpath(trip / "b.jpg"), qpath(trip / "c.jpg")}, qpath(out));
    ahead.load(0);
    EXPECT_TRUE(ahead.photoAhead().isEmpty()); // not before the photo on the stage is in
    ahead.waitUntilIdle();
    EXPECT_EQ(ahead.photoAhead(), qpath(trip / "b.jpg"));
    EXPECT_EQ(reader->decodes("b.jpg"), 1);

    ahead.load(1);
    EXPECT_EQ(ahead.previewState(), PreviewState::shown);
    EXPECT_FALSE(ahead.preview().empty());
    EXPECT_EQ(ahead.photoSize(), (Size{1200, 800}));
    ahead.waitUntilIdle();
    EXPECT_EQ(reader->decodes("b.jpg"), 1);
    EXPECT_EQ(ahead.photoAhead(), qpath(trip / "c.jpg"));
    EXPECT_EQ(reader->decodes("c.jpg"), 1);

    // A photo changed since it was decoded ahead is decoded anew.
    writeGreyPhoto(trip / "c.jpg", 200, 300);
    originals[trip / "c.jpg"] = readFile(trip / "c.jpg");
    ahead.load(2);
    EXPECT_EQ(ahead.previewState(), PreviewState::loading);
    EXPECT_EQ(ahead.photoSize(), Size{});
    ahead.waitUntilIdle();
    EXPECT_EQ(ahead.photoSize(), (Size{200, 300}));
    EXPECT_EQ(reader->decodes("c.jpg"), 2);
    EXPECT_GT(ahead.preview().height, ahead.preview().width);
    EXPECT_TRUE(ahead.photoAhead().isEmpty()); // nothing after the last photo
}

// The photo jumped to and the copies being written have workers of their own: neither waits
// for a decode ahead, and what was decoded ahead for a photo left behind is not kept.
TEST_F(ReviewQueueTest, ADecodeAheadHoldsUpNeitherAJumpNorACopyAndIsDroppedByTheJump) {
    const auto reader = std::make_shared<CountingReader>();
    const struct Release {
        std::shared_ptr<CountingReader> reader;
        ~Release() { reader->release(); }
    } release{reader};
    ReviewQueue ahead(pool, nullptr, reader->reader(reader));
    writeGreyPhoto(trip / "c.jpg", 200, 300);
    originals[trip / "c.jpg"] = readFile(trip / "c.jpg");
    ahead.begin({qpath(trip / "a.jpg"), qpath(trip / "b.jpg"), qpath(trip / "c.jpg")}, qpath(out));
    reader->hold("b.jpg");
    ahead.load(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reader->holding(); }, 30000));

    ahead.write(ahead.copyOrder(qpath(trip / "a.jpg"), naming, Placement{}, defaultJpegCopies),
                mark());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ahead.writtenCount() == 1; }, 30000));
    ahead.load(2);
    EXPECT_TRUE(ahead.photoAhead().isEmpty());
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return ahead.previewState() == PreviewState::shown; }, 30000));
    EXPECT_TRUE(reader->holding());

    reader->release();
    ahead.waitUntilIdle();
    EXPECT_GT(ahead.preview().height, ahead.preview().width); // still c's
    ahead.load(1);
    EXPECT_EQ(ahead.previewState(), PreviewState::loading);
    ahead.waitUntilIdle();
    EXPECT_EQ(reader->decodes("b.jpg"), 2);
}

TEST_F(ReviewQueueTest, AWrittenCopyMarksThePhotoStampedAndAFailedOneFailsIt) {
    queue.load(0);
    queue.markSkipped(qpath(trip / "a.jpg"));
    queue.write(queue.copyOrder(qpath(trip / "a.jpg"), naming, Placement{}, defaultJpegCopies),
                mark());
    EXPECT_EQ(queue.pendingWrites(), 1);
    queue.waitUntilIdle();
    EXPECT_EQ(queue.pendingWrites(), 0);
    EXPECT_EQ(queue.statuses().value(qpath(trip / "a.jpg")), PhotoStatus::stamped);
    EXPECT_EQ(queue.writtenCount(), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "a.jpg"));

    // A second write that fails (the output folder is now a file) leaves a sentence.
    std::filesystem::remove_all(out);
    std::ofstream(out) << "in the way";
    queue.write(queue.copyOrder(qpath(trip / "a.jpg"), naming, Placement{}, defaultJpegCopies),
                mark());
    EXPECT_TRUE(queue.writing(qpath(trip / "a.jpg")));
    queue.waitUntilIdle();
    EXPECT_FALSE(queue.writing(qpath(trip / "a.jpg")));
    EXPECT_TRUE(queue.errorMessage().startsWith("a.jpg: ")) << queue.errorMessage().toStdString();
    EXPECT_EQ(queue.statuses().value(qpath(trip / "a.jpg")), PhotoStatus::failed);
    EXPECT_EQ(QStringLiteral("a.jpg: ") + queue.problem(qpath(trip / "a.jpg")),
              queue.errorMessage());
    // Skipping never hides what happened to a photo already dealt with.
    queue.markSkipped(qpath(trip / "b.jpg"));
    EXPECT_EQ(queue.statuses().value(qpath(trip / "b.jpg")), PhotoStatus::skipped);
}

TEST_F(ReviewQueueTest, AGivenNameStaysWithItsPhotoAndOthersAreNumberedPast) {
    naming.pattern = "{folder}";
    queue.load(0);
    const QString first = queue.outputPath(qpath(trip / "a.jpg"), naming);
    EXPECT_EQ(first, qpath(out / "Trip.jpg"));
    queue.write(queue.copyOrder(qpath(trip / "a.jpg"), naming, Placement{}, defaultJpegCopies),
                mark());
    EXPECT_EQ(queue.outputPath(qpath(trip / "b.jpg"), naming), qpath(out / "Trip 2.jpg"));
    naming.pattern = "{name}"; // a changed pattern does not rename a copy already given
    EXPECT_EQ(queue.outputPath(qpath(trip / "a.jpg"), naming), first);
}

} // namespace
} // namespace orvane::test
