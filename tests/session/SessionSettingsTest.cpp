#include "SessionFixture.h"

#include <functional>

namespace orvane::test {
namespace {

using Phase = Session::Phase;
using SnapMode = Session::SnapMode;
using ClashPolicy = Session::ClashPolicy;

TEST_F(SessionTest, EmptyStoreGivesTheInitialState) {
    const auto session = makeSession();
    EXPECT_EQ(session->phase(), Phase::setup);
    EXPECT_TRUE(session->folderPath().isEmpty());
    EXPECT_TRUE(session->svgPath().isEmpty());
    EXPECT_TRUE(session->customOutputPath().isEmpty());
    EXPECT_EQ(session->namePattern(), "{name}");
    EXPECT_EQ(session->clashPolicy(), ClashPolicy::overwrite);
    EXPECT_EQ(session->jpegCopies(), JpegCopies::keepOriginal);
    EXPECT_EQ(session->snapMode(), SnapMode::free);
    EXPECT_EQ(session->gridStep(), 5.0);
    EXPECT_EQ(session->placement(), Placement{});
    EXPECT_TRUE(session->showHelp());
    EXPECT_FALSE(session->canUndo());
    EXPECT_FALSE(session->canRedo());
    EXPECT_TRUE(session->photos().isEmpty());
    EXPECT_EQ(session->index(), 0);
    EXPECT_TRUE(session->preview().empty());
    EXPECT_EQ(session->writtenCount(), 0);
    EXPECT_EQ(session->pendingWrites(), 0);
    EXPECT_TRUE(session->errorMessage().isEmpty());
    EXPECT_TRUE(session->setupMessage().isEmpty());
}

TEST_F(SessionTest, RestoresValidSettingsAndIgnoresInvalidOnes) {
    Placement large;
    large.sizePercent = 500; // restored as stored: clamping waits for a photo
    large.color = MarkColor::invert;
    const QByteArray largeJson = QByteArray::fromStdString(*large.toJson());

    const struct {
        const char* name;
        std::function<void(QSettings&)> store;
        std::function<void(const Session&)> check;
    } cases[] = {
        {"grid step 7 is ignored", [](QSettings& s) { s.setValue("gridStep", 7.0); },
         [](const Session& s) { EXPECT_EQ(s.gridStep(), 5.0); }},
        {"grid step 2.5", [](QSettings& s) { s.setValue("gridStep", 2.5); },
         [](const Session& s) { EXPECT_EQ(s.gridStep(), 2.5); }},
        {"grid step 10 as text", [](QSettings& s) { s.setValue("gridStep", "10"); },
         [](const Session& s) { EXPECT_EQ(s.gridStep(), 10.0); }},
        {"grid step not a number", [](QSettings& s) { s.setValue("gridStep", "wide"); },
         [](const Session& s) { EXPECT_EQ(s.gridStep(), 5.0); }},
        {"policy in the wrong case", [](QSettings& s) { s.setValue("clashPolicy", "KeepBoth"); },
         [](const Session& s) { EXPECT_EQ(s.clashPolicy(), ClashPolicy::overwrite); }},
        {"policy keepBoth", [](QSettings& s) { s.setValue("clashPolicy", "keepBoth"); },
         [](const Session& s) { EXPECT_EQ(s.clashPolicy(), ClashPolicy::keepBoth); }},
        {"JPEG copies re-encoded", [](QSettings& s) { s.setValue("jpegCopies", "reencode"); },
         [](const Session& s) { EXPECT_EQ(s.jpegCopies(), JpegCopies::reencode); }},
        {"JPEG copies unknown", [](QSettings& s) { s.setValue("jpegCopies", 3); },
         [](const Session& s) { EXPECT_EQ(s.jpegCopies(), JpegCopies::keepOriginal); }},
        {"snap center", [](QSettings& s) { s.setValue("snapMode", "center"); },
         [](const Session& s) { EXPECT_EQ(s.snapMode(), SnapMode::center); }},
        {"snap unknown", [](QSettings& s) { s.setValue("snapMode", "magnet"); },
         [](const Session& s) { EXPECT_EQ(s.snapMode(), SnapMode::free); }},
        {"pattern", [](QSettings& s) { s.setValue("namePattern", "  {folder}-{n} "); },
         [](const Session& s) { EXPECT_EQ(s.namePattern(), "  {folder}-{n} "); }},
        {"placement", [&](QSettings& s) { s.setValue("placement", largeJson); },
         [&](const Session& s) { EXPECT_EQ(s.placement(), large); }},
        {"placement not JSON", [](QSettings& s) { s.setValue("placement", QByteArray("{no")); },
         [](const Session& s) { EXPECT_EQ(s.placement(), Placement{}); }},
        {"placement without opacity",
         [](QSettings& s) {
             s.setValue(
                 "placement",
                 QByteArray(R"({"centerX":0.1,"centerY":0.1,"sizePercent":5,"color":"auto"})"));
         },
         [](const Session& s) { EXPECT_EQ(s.placement(), Placement{}); }},
        {"folders that no longer exist",
         [](QSettings& s) {
             s.setValue("folderPath", "/nowhere/Trip");
             s.setValue("svgPath", "/nowhere/mark.svg");
             s.setValue("outputPath", "/nowhere/out");
         },
         [](const Session& s) {
             EXPECT_EQ(s.folderPath(), "/nowhere/Trip");
             EXPECT_EQ(s.svgPath(), "/nowhere/mark.svg");
             EXPECT_EQ(s.customOutputPath(), "/nowhere/out");
         }},
        {"help seen", [](QSettings& s) { s.setValue("helpSeen", true); },
         [](const Session& s) { EXPECT_FALSE(s.showHelp()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store()->clear();
        c.store(*store());
        c.check(*makeSession());
    }
}

TEST_F(SessionTest, RestoredValuesAreWrittenBackAndInvalidDataIsLeftAlone) {
    {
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

TEST_F(SessionTest, EveryAssignmentOfASettingIsStored) {
    const auto session = makeSession();
    session->setNamePattern("{folder} {n}");
    session->setClashPolicy(ClashPolicy::keepBoth);
    session->setJpegCopies(JpegCopies::reencode);
    session->setGridStep(10);
    session->setSnap(SnapMode::grid);
    EXPECT_EQ(stored("namePattern").toString(), "{folder} {n}");
    EXPECT_EQ(stored("clashPolicy").toString(), "keepBoth");
    EXPECT_EQ(stored("jpegCopies").toString(), "reencode");
    EXPECT_EQ(stored("gridStep").toDouble(), 10.0);
    EXPECT_EQ(stored("snapMode").toString(), "grid");

    session->confirmHelpSeen();
    EXPECT_FALSE(session->showHelp());
    EXPECT_TRUE(stored("helpSeen").toBool());
    EXPECT_FALSE(makeSession()->showHelp());
}

TEST_F(SessionTest, ResetKeepsSettingsAndClearsTheRun) {
    makeTrip({"a.jpg", "b.jpg"});
    const auto session = makeSession();
    session->setNamePattern("{name}-x");
    session->setClashPolicy(ClashPolicy::keepBoth);
    session->start();
    ASSERT_EQ(session->phase(), Phase::review);
    session->skip(); // queues the decode of the second photo's preview
    const Placement placement = session->placement();

    session->reset();
    EXPECT_EQ(session->phase(), Phase::setup);
    EXPECT_TRUE(session->photos().isEmpty());
    EXPECT_TRUE(session->statuses().isEmpty());
    EXPECT_TRUE(session->preview().empty());
    EXPECT_EQ(session->photoSize(), Size{});
    EXPECT_FALSE(session->photoInfo().has_value());
    EXPECT_EQ(session->namePattern(), "{name}-x");
    EXPECT_EQ(session->clashPolicy(), ClashPolicy::keepBoth);
    EXPECT_EQ(session->placement(), placement);
    EXPECT_EQ(session->folderPath(), qpath(dir / "Trip"));
    EXPECT_EQ(session->svgPath(), qpath(dir / "mark.svg"));
    EXPECT_EQ(session->index(), 1); // kept until the next run loads its first photo

    // The preview decoded for the run that was left is not installed afterwards.
    session->waitUntilIdle();
    EXPECT_TRUE(session->preview().empty());
}

} // namespace
} // namespace orvane::test
