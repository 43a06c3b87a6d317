/*
 * Checks the setup phase of a Session: the three choosers, the setup message, the default output
 * folder, the naming example and what start() accepts. The fixture's chooser records every request
 * and hands out its answers in order. Once the answers run out, a request counts as cancelled.
 * Setup paths come either from the chooser or straight from store(), and each session is made only
 * after the store is written. The naming example lists the chosen folder and caches that listing
 * by the folder's and first photo's times. It reads the first photo's date in the background and
 * signals namingExampleChanged when the date arrives.
 */
#include "SessionFixture.h"
#include "support/PhotoFixtures.h"
#include "support/StampFixtures.h"

#include <QSignalSpy>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using Phase = Session::Phase;

// Expected when a pattern holds neither {name} nor {n}.
const QString patternMessage =
    "The filename pattern needs {name} or {n}, or every photo would get the same name.";
// Expected when the output folder equals the photo folder.
const QString sameFolderMessage = "The output folder is the photo folder itself, which would "
                                  "overwrite the originals. Choose another.";

TEST_F(SessionTest, ChoosersAskWithTheirSettingsAndStoreTheAnswer) {
    const auto session = makeSession();
    // One answer for each of the three calls below, used in call order.
    chooser->answers = {qpath(dir / "Trip"), qpath(dir / "art/mark.svg"), qpath(dir / "out")};
    session->chooseFolder();
    session->chooseSVG();
    session->chooseOutputFolder();

    ASSERT_EQ(chooser->requests.size(), 3u);
    const auto& folder = chooser->requests[0];
    EXPECT_EQ(folder.kind, ChooserRequest::Kind::folder);
    EXPECT_EQ(folder.prompt, "Choose");
    EXPECT_EQ(folder.message, "Choose the folder of photos to watermark.");
    // With no folder chosen yet, the folder panel has nowhere to start.
    EXPECT_TRUE(folder.startFolder.isEmpty());
    // Only the output chooser may create folders, since a new output folder is expected.
    EXPECT_FALSE(folder.canCreateFolders);
    const auto& svg = chooser->requests[1];
    EXPECT_EQ(svg.kind, ChooserRequest::Kind::file);
    EXPECT_EQ(svg.prompt, "Choose");
    EXPECT_EQ(svg.message, "Choose the SVG watermark.");
    // The file chooser is limited to the svg extension.
    EXPECT_EQ(svg.fileTypes, QStringList{"svg"});
    const auto& output = chooser->requests[2];
    EXPECT_EQ(output.kind, ChooserRequest::Kind::folder);
    EXPECT_EQ(output.message, "Choose where the stamped copies go.");
    EXPECT_TRUE(output.canCreateFolders);
    // The default "Trip watermarked" does not exist yet: the panel opens in its parent.
    EXPECT_EQ(output.startFolder, qpath(dir.path()));

    EXPECT_EQ(session->folderPath(), qpath(dir / "Trip"));
    EXPECT_EQ(session->svgPath(), qpath(dir / "art/mark.svg"));
    EXPECT_EQ(session->customOutputPath(), qpath(dir / "out"));
    EXPECT_EQ(stored("folderPath").toString(), qpath(dir / "Trip"));
    EXPECT_EQ(stored("svgPath").toString(), qpath(dir / "art/mark.svg"));
    EXPECT_EQ(stored("outputPath").toString(), qpath(dir / "out"));

    // Next time each panel opens where the last choice was.
    fs::create_directories(dir / "out");
    // No answers are left, so these three are cancelled. Each still opens where its last choice
    // was: the folder itself, the SVG's parent "art", and "out", which now exists.
    session->chooseFolder();
    session->chooseSVG();
    session->chooseOutputFolder();
    EXPECT_EQ(chooser->requests[3].startFolder, qpath(dir / "Trip"));
    EXPECT_EQ(chooser->requests[4].startFolder, qpath(dir / "art"));
    EXPECT_EQ(chooser->requests[5].startFolder, qpath(dir / "out"));
    // Cancelled: nothing changed.
    EXPECT_EQ(session->folderPath(), qpath(dir / "Trip"));
    EXPECT_EQ(session->customOutputPath(), qpath(dir / "out"));

    // Going back to the default removes the key entirely rather than storing an empty path.
    session->useDefaultOutputFolder();
    EXPECT_TRUE(session->customOutputPath().isEmpty());
    EXPECT_FALSE(stored("outputPath").isValid());
}

// makeTrip({}) gives a folder with no photos, so start() sets a setup message.
TEST_F(SessionTest, AChoiceClearsTheSetupMessageAndACancelKeepsIt) {
    makeTrip({});
    const auto session = makeSession();
    session->start();
    ASSERT_FALSE(session->setupMessage().isEmpty());
    session->chooseFolder(); // cancelled
    EXPECT_FALSE(session->setupMessage().isEmpty());
    // Only a successful choice clears the message; the cancelled folder choice above did not.
    chooser->answers = {qpath(dir / "mark.svg")};
    session->chooseSVG();
    EXPECT_TRUE(session->setupMessage().isEmpty());
}

// The default sits beside the photo folder, its name plus " watermarked", ignoring a trailing
// slash: "/photos/Trip/" gives "/photos/Trip watermarked". With no folder there is no default.
TEST_F(SessionTest, DefaultOutputFolderFollowsThePhotoFolder) {
    EXPECT_EQ(makeSession()->defaultOutputPath(), "");
    store()->setValue("folderPath", "/photos/Trip/");
    EXPECT_EQ(makeSession()->defaultOutputPath(), "/photos/Trip watermarked");
}

TEST_F(SessionTest, NamingExampleFollowsTheFirstPhotoAndTheFolder) {
    const auto session = makeSession();
    // With no folder chosen, the example uses the name "DSC01234", the folder "Folder" and {n} as
    // two digits, "01".
    EXPECT_EQ(session->namingExample(), "DSC01234.jpg");
    session->setNamePattern("{folder}-{n}");
    EXPECT_EQ(session->namingExample(), "Folder-01.jpg");

    // The first photo by name is b.JPG, and its extension's case is kept. With no date read,
    // {date} becomes "undated".
    const auto folder = makeTrip({"b.JPG", "c.jpg"});
    chooser->answers = {qpath(folder)};
    session->chooseFolder();
    session->setNamePattern("{name} {folder} {n} {date}");
    EXPECT_EQ(session->namingExample(), "b Trip 01 undated.JPG");

    // A folder changed moments ago is listed afresh every time.
    writeGreyPhoto(folder / "a.png", 60, 40);
    EXPECT_EQ(session->namingExample(), "a Trip 01 undated.jpg");

    // A settled folder's listing is reused while its time, and its first photo's, stay the
    // same...
    const auto settled = fs::last_write_time(folder) - std::chrono::minutes(1);
    fs::last_write_time(folder / "a.png", settled);
    fs::last_write_time(folder, settled);
    EXPECT_EQ(session->namingExample(), "a Trip 01 undated.jpg");
    // 0.png is added, but the folder's time is set back to the settled value, so the cached
    // listing still begins with a.
    writeGreyPhoto(folder / "0.png", 60, 40);
    fs::last_write_time(folder, settled);
    EXPECT_EQ(session->namingExample(), "a Trip 01 undated.jpg");
    // ...and read again once it changes.
    fs::last_write_time(folder, settled + std::chrono::seconds(1));
    EXPECT_EQ(session->namingExample(), "0 Trip 01 undated.jpg");
    // A pattern of spaces only falls back to {name}, giving "0.jpg".
    session->setNamePattern("   ");
    EXPECT_EQ(session->namingExample(), "0.jpg");
}

// The first photo's day is read in the background, never waited for: the example has it once
// it is in.
TEST_F(SessionTest, NamingExampleFollowsTheFirstPhotosDateRewrittenInPlace) {
    const fs::path folder = dir / "Alps";
    fs::create_directory(folder);
    // Rewrites a.jpg in place with the given EXIF original date.
    const auto dated = [&](const std::string& when) {
        test::writePhoto(test::solid(60, 40, {128, 128, 128}), folder / "a.jpg",
                         {.exif = {{"Exif.Photo.DateTimeOriginal", when}}});
    };
    dated("2024:05:17 10:00:00");
    // Both settled, so that the listing is kept.
    const auto settled = fs::last_write_time(folder) - std::chrono::minutes(1);
    fs::last_write_time(folder / "a.jpg", settled);
    fs::last_write_time(folder, settled);
    const auto session = makeSession();
    chooser->answers = {qpath(folder)};
    session->chooseFolder();
    session->setNamePattern("{date} {n}");
    // The first call returns "undated" at once without waiting. The date arrives with
    // namingExampleChanged, waited for up to 30 seconds. EXIF "2024:05:17 10:00:00" becomes
    // "2024-05-17".
    const auto exampleOnceRead = [&] {
        QSignalSpy read(session.get(), &Session::namingExampleChanged);
        EXPECT_EQ(session->namingExample(), "undated 01.jpg");
        EXPECT_TRUE(read.wait(30000));
        return session->namingExample();
    };
    EXPECT_EQ(exampleOnceRead(), "2024-05-17 01.jpg");

    // The date rewritten in place: the folder's time does not move, the photo's does.
    dated("2025:01:02 08:30:00");
    fs::last_write_time(folder / "a.jpg", settled + std::chrono::seconds(1));
    fs::last_write_time(folder, settled);
    EXPECT_EQ(exampleOnceRead(), "2025-01-02 01.jpg");
}

// canStart only needs both paths to be set. start() with just a folder stays in setup and shows no
// message.
TEST_F(SessionTest, CanStartNeedsBothAFolderAndAMark) {
    const auto session = makeSession();
    EXPECT_FALSE(session->canStart());
    chooser->answers = {qpath(dir / "Trip"), qpath(dir / "mark.svg")};
    session->chooseFolder();
    EXPECT_FALSE(session->canStart());
    session->start();
    EXPECT_EQ(session->phase(), Phase::setup);
    EXPECT_TRUE(session->setupMessage().isEmpty());
    session->chooseSVG();
    EXPECT_TRUE(session->canStart()); // neither is looked at yet
}

// Each case stores a trip with one photo and a single reason to refuse. A missing mark reports its
// path followed by ": No such file or directory".
TEST_F(SessionTest, StartShowsWhyARunCannotStartAndStaysInSetup) {
    const auto trip = makeTrip({"a.jpg"});
    const struct {
        const char* name;
        QString svg;
        QString pattern;
        QString output; // empty: the default
        QString message;
    } cases[] = {
        {"a missing mark",
         qpath(dir / "gone.svg"),
         "{name}",
         {},
         qpath(dir / "gone.svg") + ": No such file or directory"},
        {"a pattern without a token", qpath(dir / "mark.svg"), "Trip {date}", {}, patternMessage},
        {"the photo folder as output", qpath(dir / "mark.svg"), "{name}", qpath(trip),
         sameFolderMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so an outputPath from an earlier case does not remain.
        store()->clear();
        auto settings = store();
        settings->setValue("folderPath", qpath(trip));
        settings->setValue("svgPath", c.svg);
        settings->setValue("namePattern", c.pattern);
        if (!c.output.isEmpty()) {
            settings->setValue("outputPath", c.output);
        }
        // The handle is released before the session reads the store.
        settings.reset();
        const auto session = makeSession();
        session->start();
        EXPECT_EQ(session->setupMessage(), c.message);
        EXPECT_EQ(session->phase(), Phase::setup);
        EXPECT_TRUE(session->queue().photos().isEmpty());
    }
}

TEST_F(SessionTest, StartUsesTheDefaultOrTheChosenOutputFolder) {
    const auto trip = makeTrip({"a.jpg", "b.jpg"});
    // An empty string stands for no stored key, which means the default "Trip watermarked" beside
    // Trip. A folder inside the trip is accepted, since it is not the photo folder itself.
    for (const QString& output : {QString(), qpath(trip / "stamped")}) {
        SCOPED_TRACE(output.toStdString());
        auto settings = store();
        if (output.isEmpty()) {
            settings->remove("outputPath");
        } else {
            settings->setValue("outputPath", output);
        }
        settings.reset();
        const auto session = makeSession();
        session->start();
        EXPECT_TRUE(session->setupMessage().isEmpty()) << session->setupMessage().toStdString();
        EXPECT_EQ(session->phase(), Phase::review);
        EXPECT_EQ(session->queue().outputFolder(),
                  output.isEmpty() ? qpath(dir / "Trip watermarked") : output);
        session->queue().waitUntilIdle();
    }
}

// Photos are listed sorted by name, here a before b, and notes.txt is skipped as not a photo.
TEST_F(SessionTest, StartEntersTheRunAtTheFirstPhoto) {
    const auto trip = makeTrip({"b.jpg", "a.jpg"});
    std::ofstream(trip / "notes.txt") << "not a photo";
    const auto session = makeSession();
    session->start();
    ASSERT_EQ(session->phase(), Phase::review);
    EXPECT_EQ(session->queue().photos(),
              (QStringList{qpath(trip / "a.jpg"), qpath(trip / "b.jpg")}));
    EXPECT_EQ(session->queue().index(), 0);
    EXPECT_EQ(session->queue().currentPhoto(), qpath(trip / "a.jpg"));
    EXPECT_TRUE(session->queue().statuses().isEmpty());
    EXPECT_EQ(session->queue().writtenCount(), 0);
    EXPECT_TRUE(session->editor().undoStack().empty());
    EXPECT_TRUE(session->editor().redoStack().empty());
    ASSERT_TRUE(session->markFacts());
    EXPECT_TRUE(session->markFacts()->supportsColor);
    // The folder is only created when the first copy is written, so nothing exists yet.
    EXPECT_FALSE(fs::exists(dir / "Trip watermarked")); // the writer makes it with the first copy
    session->queue().waitUntilIdle();
    // The photo's size is known only after the queue's background work is done.
    EXPECT_EQ(session->queue().photoSize(), (Size{1200, 800}));
    EXPECT_FALSE(session->queue().preview().empty());
}

// The mark is read when chosen, so that Start need not wait for it; a file changed since is
// read again.
TEST_F(SessionTest, StartDrawsTheMarkAsTheFileIsWhenItStarts) {
    makeTrip({"a.jpg"});
    // The mark written by writeMark gives aspect 2. Rewritten after choosing as a 40 by 100
    // rectangle, it gives 40 / 100 = 0.4, so start() reads a changed file again.
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed after it was chosen" : "as chosen");
        writeMark(dir / "mark.svg");
        const auto session = makeSession();
        if (changed) {
            std::ofstream(dir / "mark.svg") << rectangleSvg(40, 100);
        }
        session->start();
        ASSERT_EQ(session->phase(), Phase::review);
        EXPECT_DOUBLE_EQ(session->markFacts()->aspect, changed ? 0.4 : 2);
        session->queue().waitUntilIdle();
    }
}

} // namespace
} // namespace orvane::test
