#include "SessionFixture.h"

#include "session/ReviewQueue.h"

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

TEST_F(ReviewQueueTest, LoadingShowsThePhotoAndItsPreview) {
    EXPECT_FALSE(queue.load(2));
    ASSERT_TRUE(queue.load(1));
    EXPECT_EQ(queue.currentPhoto(), qpath(trip / "b.jpg"));
    EXPECT_EQ(queue.photoSize(), (Size{1200, 800}));
    EXPECT_TRUE(queue.atLast());
    queue.waitUntilIdle();
    EXPECT_FALSE(queue.preview().empty());
    queue.end();
    EXPECT_TRUE(queue.photos().isEmpty());
    EXPECT_TRUE(queue.preview().empty());
}

TEST_F(ReviewQueueTest, AWrittenCopyMarksThePhotoStampedAndAFailedOneWithdrawsIt) {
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
    queue.waitUntilIdle();
    EXPECT_TRUE(queue.errorMessage().startsWith("a.jpg: ")) << queue.errorMessage().toStdString();
    EXPECT_FALSE(queue.statuses().contains(qpath(trip / "a.jpg")));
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
