/*
 * Checks how a Session takes its settings from the fixture's store, writes them back and keeps
 * them across a reset. Each test prepares store() first and only then calls makeSession(), because
 * a session reads the store when it is made. Values the session cannot use fall back to the
 * defaults. The stored data itself is left as it was. Setters write through at once, so stored()
 * can be checked right after each assignment.
 */
#include "SessionFixture.h"

#include <functional>

namespace orvane::test {
namespace {

using Phase = Session::Phase;
using ClashPolicy = Session::ClashPolicy;

// These are the values every other test gets for any setting it leaves unstored.
TEST_F(SessionTest, EmptyStoreGivesTheInitialState) {
    const auto session = makeSession();
    EXPECT_EQ(session->phase(), Phase::setup);
    EXPECT_TRUE(session->folderPath().isEmpty());
    EXPECT_TRUE(session->svgPath().isEmpty());
    EXPECT_TRUE(session->customOutputPath().isEmpty());
    EXPECT_EQ(session->namePattern(), "{name}");
    EXPECT_EQ(session->clashPolicy(), ClashPolicy::overwrite);
    EXPECT_EQ(session->jpegCopies(), JpegCopies::keepOriginal);
    EXPECT_TRUE(session->showHelp());
    EXPECT_TRUE(session->setupMessage().isEmpty());
    EXPECT_FALSE(session->markFacts());
}

TEST_F(SessionTest, RestoresValidSettingsAndIgnoresInvalidOnes) {
    // Each case stores a key or three and checks what a fresh session makes of it. Policy names
    // must match exactly, so "KeepBoth" falls back to overwrite. A number such as 3 for jpegCopies
    // falls back to keepOriginal. A pattern keeps its spaces untrimmed.
    const struct {
        const char* name;
        std::function<void(QSettings&)> store;
        std::function<void(const Session&)> check;
    } cases[] = {
        {"policy in the wrong case", [](QSettings& s) { s.setValue("clashPolicy", "KeepBoth"); },
         [](const Session& s) { EXPECT_EQ(s.clashPolicy(), ClashPolicy::overwrite); }},
        {"policy keepBoth", [](QSettings& s) { s.setValue("clashPolicy", "keepBoth"); },
         [](const Session& s) { EXPECT_EQ(s.clashPolicy(), ClashPolicy::keepBoth); }},
        {"JPEG copies re-encoded", [](QSettings& s) { s.setValue("jpegCopies", "reencode"); },
         [](const Session& s) { EXPECT_EQ(s.jpegCopies(), JpegCopies::reencode); }},
        {"JPEG copies unknown", [](QSettings& s) { s.setValue("jpegCopies", 3); },
         [](const Session& s) { EXPECT_EQ(s.jpegCopies(), JpegCopies::keepOriginal); }},
        {"pattern", [](QSettings& s) { s.setValue("namePattern", "  {folder}-{n} "); },
         [](const Session& s) { EXPECT_EQ(s.namePattern(), "  {folder}-{n} "); }},
        {"folders that no longer exist",
         [](QSettings& s) {
             // Restoring does not check that a path exists, so paths under /nowhere come back as
             // stored.
             s.setValue("folderPath", "/nowhere/Trip");
             s.setValue("svgPath", "/nowhere/mark.svg");
             s.setValue("outputPath", "/nowhere/out");
         },
         [](const Session& s) {
             // The "outputPath" key is what customOutputPath() returns.
             EXPECT_EQ(s.folderPath(), "/nowhere/Trip");
             EXPECT_EQ(s.svgPath(), "/nowhere/mark.svg");
             EXPECT_EQ(s.customOutputPath(), "/nowhere/out");
         }},
        {"help seen", [](QSettings& s) { s.setValue("helpSeen", true); },
         [](const Session& s) { EXPECT_FALSE(s.showHelp()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first means only this case's keys are present, so one case cannot leak into the
        // next.
        store()->clear();
        c.store(*store());
        c.check(*makeSession());
    }
}

// Making a session must not rewrite what it found. Valid values stay as they are, and unusable
// ones, such as bytes that are no placement or a wrong-case policy, are not replaced by defaults.
TEST_F(SessionTest, RestoredValuesAreWrittenBackAndInvalidDataIsLeftAlone) {
    {
        // The braces end this handle before makeSession() reads the store.
        auto settings = store();
        settings->setValue("snapMode", "center");
        settings->setValue("namePattern", "{n}");
        settings->setValue("placement", QByteArray("not a placement"));
        settings->setValue("clashPolicy", "KeepBoth");
    }
    makeSession();
    EXPECT_EQ(stored("snapMode").toString(), "center");
    EXPECT_EQ(stored("namePattern").toString(), "{n}");
    EXPECT_EQ(stored("placement").toByteArray(), "not a placement");
    EXPECT_EQ(stored("clashPolicy").toString(), "KeepBoth");
    EXPECT_FALSE(stored("gridStep").isValid()); // nothing stored, nothing written
}

// Policy and JPEG choices are stored under their lowercase enumerator names, for example
// "keepBoth" and "reencode".
TEST_F(SessionTest, EveryAssignmentOfASettingIsStored) {
    const auto session = makeSession();
    session->setNamePattern("{folder} {n}");
    session->setClashPolicy(ClashPolicy::keepBoth);
    session->setJpegCopies(JpegCopies::reencode);
    EXPECT_EQ(stored("namePattern").toString(), "{folder} {n}");
    EXPECT_EQ(stored("clashPolicy").toString(), "keepBoth");
    EXPECT_EQ(stored("jpegCopies").toString(), "reencode");

    // helpSeen is stored as well as showHelp turning off, so a session made later also starts with
    // help hidden.
    session->confirmHelpSeen();
    EXPECT_FALSE(session->showHelp());
    EXPECT_TRUE(stored("helpSeen").toBool());
    EXPECT_FALSE(makeSession()->showHelp());
}

// A reset ends the run, going back to setup with an empty queue. It keeps the pattern, the policy,
// the editor's placement and both paths.
TEST_F(SessionTest, ResetKeepsSettingsAndClearsTheRun) {
    // makeTrip's folder and mark become the session's paths, as the checks after the reset show.
    makeTrip({"a.jpg", "b.jpg"});
    const auto session = makeSession();
    session->setNamePattern("{name}-x");
    session->setClashPolicy(ClashPolicy::keepBoth);
    session->start();
    ASSERT_EQ(session->phase(), Phase::review);
    // The placement is taken after a skip, so the comparison covers the state the run reached.
    session->skip();
    const Placement placement = session->editor().placement();

    session->reset();
    EXPECT_EQ(session->phase(), Phase::setup);
    EXPECT_TRUE(session->queue().photos().isEmpty());
    EXPECT_EQ(session->namePattern(), "{name}-x");
    EXPECT_EQ(session->clashPolicy(), ClashPolicy::keepBoth);
    EXPECT_EQ(session->editor().placement(), placement);
    EXPECT_EQ(session->folderPath(), qpath(dir / "Trip"));
    EXPECT_EQ(session->svgPath(), qpath(dir / "mark.svg"));
    // Lets the queue's background work finish before the session goes away.
    session->queue().waitUntilIdle();
}

} // namespace
} // namespace orvane::test
