#include "SessionFixture.h"

#include "session/ReviewQueue.h"
#include "support/HostileFixtures.h"

namespace orvane::test {
namespace {

using PhotoStatus = ReviewQueue::PhotoStatus;

// A queue over two photos of "Trip", writing to "Trip watermarked", without a session.
class ReviewQueueTest : public SessionTest {
protected:
    ReviewQueue queue;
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
    std::shared_ptr<Mark> mark() const { return std::make_shared<Mark>(dir / "mark.svg"); }
};

TEST_F(ReviewQueueTest, AQueueStartsEmpty) {
    const ReviewQueue fresh;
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
    EXPECT_EQ(queue.photoSize(), (Size{1200, 800}));
    EXPECT_TRUE(queue.atLast());
    EXPECT_EQ(queue.previewState(), ReviewQueue::PreviewState::loading);
    queue.waitUntilIdle();
    EXPECT_FALSE(queue.preview().empty());
    EXPECT_EQ(queue.previewState(), ReviewQueue::PreviewState::shown);
    EXPECT_TRUE(queue.previewProblem().isEmpty());
    EXPECT_TRUE(queue.statuses().isEmpty());
}

// Whether its header fails or only its pixels, a photo that cannot be read fails with the
// engine's sentence as soon as that is known; one without a header never waits for a decode.
TEST_F(ReviewQueueTest, APhotoThatCannotBeReadFailsWithTheEnginesSentence) {
    const struct {
        const char* name;
        std::string bytes;
        ReviewQueue::PreviewState atFirst;
    } cases[] = {
        {"c-fake.jpg", "a text file, not a photo", ReviewQueue::PreviewState::unreadable},
        {"d-tables.jpg", jpegWithTableFault(JpegTableFault::undefinedHuffmanOfScan),
         ReviewQueue::PreviewState::loading},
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
        queue.load(static_cast<int>(i) + 1);
        EXPECT_EQ(queue.previewState(), c.atFirst);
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
