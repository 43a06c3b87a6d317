/*
 * Runs whole review sessions against real photo files and checks what reaches the output folder
 * "Trip watermarked", beside the trip folder. Stamped copies come out as JPEG at the photo's
 * upright size. The clash policies name copies beside existing files, and write failures and
 * unreadable photos show up in statuses, problems and the error message. Navigation across the run
 * is covered, and queued work is shown to finish after a reset or after the session is destroyed.
 * Each test drives the Session and reads back through its ReviewQueue, with waitUntilIdle and
 * waitForStage as the points where background decoding and writing catch up.
 */
#include "SessionFixture.h"

#include "engine/photo/PhotoReader.h"
#include "session/SerialQueue.h"
#include "support/HostileFixtures.h"

#include <QCoreApplication>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using Phase = Session::Phase;
using PhotoStatus = ReviewQueue::PhotoStatus;
using ClashPolicy = Session::ClashPolicy;

// Only the leading bytes are compared. That is enough to tell a written copy from the placeholder
// text files the tests put in its way.
bool isJpeg(const fs::path& path) {
    return readFile(path).starts_with("\xFF\xD8\xFF");
}

TEST_F(SessionTest, AWholeRunFromTheKeyboard) {
    const auto trip = makeTrip({"a.jpg", "b.png", "c.tif"});
    const auto session = makeSession();
    session->setShowHelp(false);
    session->start();
    ASSERT_EQ(session->phase(), Phase::review);

    // Waits before each Return so the photo is on the stage; a press while the preview is loading
    // would not stamp.
    for (int i = 0; i < 3; ++i) {
        session->queue().waitUntilIdle();
        EXPECT_EQ(session->queue().index(), i);
        EXPECT_TRUE(session->handle(returnKey()));
    }
    // Done at once; the last copy is still being written.
    EXPECT_EQ(session->phase(), Phase::done);
    // Done comes right after the third Return. Only c's copy is still queued, so two are already
    // written.
    EXPECT_EQ(session->queue().pendingWrites(), 1);
    EXPECT_EQ(session->queue().writtenCount(), 2);

    session->queue().waitUntilIdle();
    EXPECT_EQ(session->queue().pendingWrites(), 0);
    EXPECT_EQ(session->queue().writtenCount(), 3);
    EXPECT_TRUE(session->queue().errorMessage().isEmpty())
        << session->queue().errorMessage().toStdString();
    const fs::path out = dir / "Trip watermarked";
    for (const char* name : {"a", "b", "c"}) {
        SCOPED_TRACE(name);
        // Inputs a, b and c are JPEG, PNG and TIFF, yet each copy is a ".jpg" of the same stem.
        const auto input = qpath(trip / (std::string(name) + (name[0] == 'a'   ? ".jpg"
                                                              : name[0] == 'b' ? ".png"
                                                                               : ".tif")));
        const auto copy = out / (std::string(name) + ".jpg");
        EXPECT_EQ(session->queue().statuses().value(input), PhotoStatus::stamped);
        EXPECT_EQ(session->queue().outputs().value(input), qpath(copy));
        ASSERT_TRUE(fs::exists(copy));
        EXPECT_TRUE(isJpeg(copy));
        // The copy keeps the input's 1200 by 800 upright size.
        EXPECT_EQ(photo::uprightSize(copy), (Size{1200, 800}));
    }
}

TEST_F(SessionTest, RestampingAfterBackWritesTheSameFileUnderKeepBoth) {
    makeTrip({"a.jpg", "b.jpg"});
    fs::create_directories(dir / "Trip watermarked");
    // An existing a.jpg in the output folder makes keepBoth send a's first copy to "a 2.jpg".
    std::ofstream(dir / "Trip watermarked/a.jpg") << "kept";
    const auto session = makeSession();
    session->setClashPolicy(ClashPolicy::keepBoth);
    session->start();
    session->queue().waitUntilIdle();
    session->stampAndAdvance();
    session->queue().waitUntilIdle();
    // Stamping a again writes over its own "a 2.jpg" rather than taking "a 3.jpg", and
    // writtenCount stays at 1.
    session->back();
    session->queue().waitUntilIdle();
    session->stampAndAdvance();
    session->queue().waitUntilIdle();

    EXPECT_EQ(session->queue().writtenCount(), 1);
    EXPECT_EQ(readFile(dir / "Trip watermarked/a.jpg"), "kept");
    EXPECT_TRUE(isJpeg(dir / "Trip watermarked/a 2.jpg"));
    EXPECT_FALSE(fs::exists(dir / "Trip watermarked/a 3.jpg"));
}

TEST_F(SessionTest, UnderKeepBothAFileThatAppearsBeforeTheCopyIsWrittenIsKept) {
    const auto trip = makeTrip({"a.jpg", "b.jpg"});
    // A large first photo keeps the writer busy while another program takes b's name.
    writeGreyPhoto(trip / "a.jpg", 6000, 4000);
    originals[trip / "a.jpg"] = readFile(trip / "a.jpg");
    const fs::path out = dir / "Trip watermarked";
    fs::create_directories(out);
    const auto session = makeSession();
    session->setClashPolicy(ClashPolicy::keepBoth);
    session->start();
    waitForStage(session->queue());
    session->stampAndAdvance();
    waitForStage(session->queue());
    session->stampAndAdvance();
    // b's name is taken after its stamp is queued but before the writer reaches it, so the copy
    // goes to "b 2.jpg".
    std::ofstream(out / "b.jpg") << "theirs";
    session->queue().waitUntilIdle();

    EXPECT_EQ(session->queue().writtenCount(), 2);
    EXPECT_EQ(readFile(out / "b.jpg"), "theirs");
    EXPECT_TRUE(isJpeg(out / "b 2.jpg"));
    EXPECT_EQ(session->queue().outputs().value(qpath(trip / "b.jpg")), qpath(out / "b 2.jpg"));

    // Stamped again, b replaces its own copy, never theirs.
    session->back();
    session->queue().waitUntilIdle();
    // The second stamp goes back to b's own "b 2.jpg", never over "theirs" and never to a new
    // name.
    session->stampAndAdvance();
    session->queue().waitUntilIdle();
    EXPECT_EQ(readFile(out / "b.jpg"), "theirs");
    EXPECT_FALSE(fs::exists(out / "b 3.jpg"));
}

TEST_F(SessionTest, PhotosOfOneRunNeverShareAnOutputFile) {
    const struct {
        const char* name;
        ClashPolicy policy;
        bool existing; // "a.jpg" already in the output folder
        const char* first;
        const char* second;
    } cases[] = {
        {"overwrite", ClashPolicy::overwrite, false, "a.jpg", "a 2.jpg"},
        {"overwrite over a file", ClashPolicy::overwrite, true, "a.jpg", "a 2.jpg"},
        {"keep both", ClashPolicy::keepBoth, false, "a.jpg", "a 2.jpg"},
        {"keep both beside a file", ClashPolicy::keepBoth, true, "a 2.jpg", "a 3.jpg"},
    };
    // Both photos have the stem "a", so both copies want "a.jpg". The second gets "a 2.jpg" even
    // under overwrite, while keepBoth beside an existing file moves both along to "a 2.jpg" and "a
    // 3.jpg".
    const auto trip = makeTrip({"a.png", "a.tif"});
    const fs::path out = dir / "Trip watermarked";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a new output folder, created only where a file should already be
        // present.
        fs::remove_all(out);
        if (c.existing) {
            fs::create_directories(out);
            std::ofstream(out / "a.jpg") << "kept";
        }
        const auto session = makeSession();
        session->setClashPolicy(c.policy);
        session->start();
        for (int i = 0; i < 2; ++i) {
            session->queue().waitUntilIdle();
            session->stampAndAdvance();
        }
        session->queue().waitUntilIdle();
        EXPECT_EQ(session->queue().outputs().value(qpath(trip / "a.png")), qpath(out / c.first));
        EXPECT_EQ(session->queue().outputs().value(qpath(trip / "a.tif")), qpath(out / c.second));
        EXPECT_TRUE(isJpeg(out / c.first));
        EXPECT_TRUE(isJpeg(out / c.second));
        if (c.existing && c.policy == ClashPolicy::keepBoth) {
            EXPECT_EQ(readFile(out / "a.jpg"), "kept");
        }
        EXPECT_EQ(session->queue().writtenCount(), 2);
    }
}

TEST_F(SessionTest, OverwriteReplacesAFileFromAnEarlierRun) {
    makeTrip({"a.jpg"});
    fs::create_directories(dir / "Trip watermarked");
    std::ofstream(dir / "Trip watermarked/a.jpg") << "old";
    // With no clash policy set, the old a.jpg is replaced by a real copy.
    const auto session = makeSession();
    session->start();
    session->queue().waitUntilIdle();
    session->stampAndAdvance();
    session->queue().waitUntilIdle();
    EXPECT_TRUE(isJpeg(dir / "Trip watermarked/a.jpg"));
    EXPECT_EQ(session->queue().writtenCount(), 1);
}

TEST_F(SessionTest, AFailedWriteFailsThePhotoAndIsToldUntilThePhotoIsShownAgain) {
    const auto trip = makeTrip({"a.jpg", "b.jpg", "c.jpg"});
    const QString a = qpath(trip / "a.jpg");
    const QString b = qpath(trip / "b.jpg");
    const auto session = makeSession();
    session->start();
    session->queue().waitUntilIdle();
    session->stampAndAdvance(); // a, written
    session->queue().waitUntilIdle();
    ASSERT_EQ(session->queue().statuses().value(a), PhotoStatus::stamped);
    session->skip(); // b

    // The output folder cannot be created any more: a file stands in its place.
    fs::remove_all(dir / "Trip watermarked");
    // A plain file under the output folder's name means the folder cannot be created, so the next
    // write fails.
    std::ofstream(dir / "Trip watermarked") << "in the way";

    // Back from c to b, which was skipped.
    session->back(); // b, skipped
    session->queue().waitUntilIdle();
    session->stampAndAdvance();
    // Counted as pending right after stamping, before the failure is known.
    EXPECT_EQ(session->queue().pendingWrites(), 1);
    session->queue().waitUntilIdle();

    // Whatever became of b before, it failed now, with the sentence why.
    EXPECT_EQ(session->queue().pendingWrites(), 0);
    const QString message = session->queue().errorMessage();
    // The message is the photo's file name, then ": ", then the same sentence that problem(b)
    // returns.
    EXPECT_TRUE(message.startsWith("b.jpg: ")) << message.toStdString();
    EXPECT_EQ(session->queue().statuses().value(b), PhotoStatus::failed);
    EXPECT_EQ(QStringLiteral("b.jpg: ") + session->queue().problem(b), message);
    EXPECT_GT(session->queue().problem(b).size(), 1);
    EXPECT_EQ(session->queue().statuses().value(a), PhotoStatus::stamped);
    EXPECT_TRUE(session->queue().problem(a).isEmpty());
    EXPECT_EQ(session->queue().writtenCount(), 1);

    // Stamping another photo leaves the message; showing b again takes it away, and b stays
    // failed until it is written.
    fs::remove(dir / "Trip watermarked");
    session->stampAndAdvance(); // c
    session->queue().waitUntilIdle();
    EXPECT_EQ(session->queue().writtenCount(), 2);
    // A later successful write leaves the earlier message in place.
    EXPECT_EQ(session->queue().errorMessage(), message);
    session->jump(1);
    // Showing b again clears the message, but b keeps its failed status until a write succeeds.
    EXPECT_TRUE(session->queue().errorMessage().isEmpty());
    EXPECT_EQ(session->queue().statuses().value(b), PhotoStatus::failed);
    session->queue().waitUntilIdle();
    session->stampAndAdvance();
    session->queue().waitUntilIdle();
    EXPECT_EQ(session->queue().statuses().value(b), PhotoStatus::stamped);
    EXPECT_TRUE(session->queue().problem(b).isEmpty());
}

// A photo that cannot be read, whether its header fails or only its pixels, has nothing to
// stamp: Return passes it over as Skip does, writing nothing, and it stays failed.
TEST_F(SessionTest, APhotoThatCannotBeReadFailsAndReturnPassesItOver) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"b-fake.jpg", "a text file, not a photo"},
        {"b-tables.jpg", jpegWithTableFault(JpegTableFault::undefinedHuffmanOfScan)},
    };
    const auto trip = makeTrip({"a.jpg", "c.jpg"});
    for (const auto& c : cases) {
        std::ofstream(trip / c.name, std::ios::binary) << c.bytes;
        // Recorded so that TearDown also checks that the unreadable files are left untouched.
        originals[trip / c.name] = c.bytes;
    }
    const auto session = makeSession();
    session->setShowHelp(false);
    session->start();
    session->queue().waitUntilIdle();
    // Stamps a. The run then reaches the two unreadable files in the order listed, before c, as
    // the assertion inside the loop checks.
    EXPECT_TRUE(session->handle(returnKey())); // a
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString unreadable = qpath(trip / c.name);
        ASSERT_EQ(session->queue().currentPhoto(), unreadable);
        waitForStage(session->queue());
        ASSERT_EQ(session->queue().previewState(), ReviewQueue::PreviewState::unreadable);
        // Return is taken on an unreadable photo. It marks the photo failed, writes nothing and
        // moves on.
        EXPECT_TRUE(session->handle(returnKey()));
        EXPECT_EQ(session->queue().statuses().value(unreadable), PhotoStatus::failed);
        EXPECT_FALSE(session->queue().outputs().contains(unreadable));
    }
    EXPECT_EQ(session->queue().currentPhoto(), qpath(trip / "c.jpg"));
    session->queue().waitUntilIdle();
    // Only a was written, and unreadable photos leave the error message empty.
    EXPECT_EQ(session->queue().writtenCount(), 1);
    EXPECT_EQ(session->queue().pendingWrites(), 0);
    EXPECT_TRUE(session->queue().errorMessage().isEmpty());
}

// The next photo is decoded while the one before is on the stage: Return shows it at once, and
// one that cannot be read fails with its sentence when it is reached, not before.
TEST_F(SessionTest, ReturnShowsTheNextPhotoDecodedAheadAtOnce) {
    const auto trip = makeTrip({"a.jpg", "c.jpg"});
    const std::string bytes = jpegWithTableFault(JpegTableFault::undefinedHuffmanOfScan);
    std::ofstream(trip / "b.jpg", std::ios::binary) << bytes;
    originals[trip / "b.jpg"] = bytes;
    const QString b = qpath(trip / "b.jpg");
    const auto session = makeSession();
    session->setShowHelp(false);
    session->start();
    session->queue().waitUntilIdle();
    // b was decoded ahead while a was shown, but it has no status until it is reached.
    EXPECT_FALSE(session->queue().statuses().contains(b));

    EXPECT_TRUE(session->handle(returnKey()));
    EXPECT_EQ(session->queue().currentPhoto(), b);
    // No wait is needed: right after Return, b is already known to be unreadable, and only now
    // gets its failed status and sentence.
    EXPECT_EQ(session->queue().previewState(), ReviewQueue::PreviewState::unreadable);
    EXPECT_EQ(session->queue().previewProblem(), QStringLiteral("Could not read b.jpg."));
    EXPECT_EQ(session->queue().statuses().value(b), PhotoStatus::failed);

    session->queue().waitUntilIdle();
    EXPECT_TRUE(session->handle(returnKey()));
    EXPECT_EQ(session->queue().currentPhoto(), qpath(trip / "c.jpg"));
    EXPECT_EQ(session->queue().previewState(), ReviewQueue::PreviewState::shown);
    EXPECT_FALSE(session->queue().preview().empty());
    session->queue().waitUntilIdle();
    EXPECT_EQ(session->queue().writtenCount(), 1);
}

TEST_F(SessionTest, MovingThroughTheRun) {
    const auto trip = makeTrip({"a.jpg", "b.jpg", "c.jpg"});
    const QString a = qpath(trip / "a.jpg");
    const QString b = qpath(trip / "b.jpg");
    const auto session = makeSession();
    session->start();

    // An index past the last photo is ignored, and so is going back from the first.
    session->load(3); // out of range
    EXPECT_EQ(session->queue().index(), 0);
    session->back(); // at the first photo
    EXPECT_EQ(session->queue().index(), 0);

    session->skip(); // a
    EXPECT_EQ(session->queue().statuses().value(a), PhotoStatus::skipped);
    session->queue().waitUntilIdle();
    session->stampAndAdvance(); // b
    session->queue().waitUntilIdle();
    session->jump(1);
    // Skipping a stamped photo leaves it stamped.
    session->skip(); // b stays stamped
    EXPECT_EQ(session->queue().statuses().value(b), PhotoStatus::stamped);
    session->jump(0);
    session->queue().waitUntilIdle();
    // A skipped photo becomes stamped once it is stamped, making two copies written.
    session->stampAndAdvance(); // a: skipped, then stamped
    session->queue().waitUntilIdle();
    EXPECT_EQ(session->queue().statuses().value(a), PhotoStatus::stamped);
    EXPECT_EQ(session->queue().writtenCount(), 2);

    session->jump(2);
    // Skipping the last photo enters done and writes nothing for c.
    session->skip(); // the last photo: done, nothing written
    EXPECT_EQ(session->phase(), Phase::done);
    EXPECT_FALSE(fs::exists(dir / "Trip watermarked/c.jpg"));
    // Going back from done returns to the review at the last photo.
    session->back();
    EXPECT_EQ(session->phase(), Phase::review);
    EXPECT_EQ(session->queue().index(), 2);

    session->editor().pushUndo();
    // A jump, even to the photo already shown, reloads it and clears its undo history.
    session->jump(2); // reloads and forgets the history
    EXPECT_FALSE(session->editor().canUndo());
    session->skip();
    // A jump from done also returns to the review.
    session->jump(0);
    EXPECT_EQ(session->phase(), Phase::review);
    EXPECT_EQ(session->queue().index(), 0);
    session->queue().waitUntilIdle();
}

TEST_F(SessionTest, ReportsStillArriveAfterReset) {
    const auto trip = makeTrip({"a.jpg", "b.jpg"});
    const auto session = makeSession();
    session->start();
    session->queue().waitUntilIdle();
    session->stampAndAdvance();
    // Reset comes before a's write has finished. Its report still arrives, and the queue counts
    // it.
    session->reset();
    session->queue().waitUntilIdle();
    EXPECT_EQ(session->queue().pendingWrites(), 0);
    EXPECT_EQ(session->queue().writtenCount(), 1);
    EXPECT_EQ(session->queue().statuses().value(qpath(trip / "a.jpg")), PhotoStatus::stamped);
}

TEST_F(SessionTest, QueuedWorkOutlivesTheSessionWithoutTouchingIt) {
    makeTrip({"a.jpg", "b.jpg", "c.jpg"});
    auto session = makeSession();
    session->start();
    for (int i = 0; i < 3; ++i) {
        waitForStage(session->queue());
        session->stampAndAdvance();
    }
    // Asks for a's preview as well, just before the session is destroyed with its writes still
    // queued.
    session->load(0);
    session.reset();
    // Waits for the work left behind by the destroyed session's queue.
    SerialQueue::waitForOrphans();
    QCoreApplication::sendPostedEvents(); // reports for the dead session are dropped
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
        // All three copies are written even though the session was gone before the writer
        // finished.
        EXPECT_TRUE(isJpeg(dir / "Trip watermarked" / name)) << name;
    }
}

} // namespace
} // namespace orvane::test
