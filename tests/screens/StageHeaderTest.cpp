// libvips comes first: GLib names a member "signals", which Qt defines as a keyword.
#include "support/PhotoFixtures.h"

#include "support/HostileFixtures.h"
#include "support/ReviewFixture.h"

#include "design/ErrorLine.h"
#include "design/FactChip.h"
#include "design/Label.h"
#include "design/LimitedText.h"
#include "design/Spinner.h"
#include "engine/PlacementGeometry.h"
#include "engine/mark/Mark.h"
#include "screens/Stage.h"
#include "screens/StageArea.h"
#include "session/Session.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

using namespace orvane;

// The stage's header and hint: the photo's facts, its title, and how they share the line.
namespace {

// With one wide and one tall photo, a jump swaps the dimensions shown in the header.
const std::vector<test::PhotoSpec> wideAndTall = {{"a-wide.jpg", 600, 400},
                                                  {"b-tall.jpg", 400, 600}};

TEST(Stage, FactsInOrderOnlyWhenKnown) {
    // The fractional size shows as 6000 × 4000, not 6001, so the dimensions are cut to whole
    // pixels rather than rounded.
    const PhotoInfo full{{6000.9, 4000.2}, "JPEG", "Nikon D750", "2024-05-17"};
    // When the camera and date are absent, their facts are left out and the remaining facts keep
    // their order.
    const PhotoInfo bare{{640, 480}, "PNG", std::nullopt, std::nullopt};
    using Fact = Stage::Fact;
    EXPECT_EQ(Stage::facts(full), (QList<Fact>{{"aspectratio", "6000 \u00D7 4000"},
                                               {"doc", "JPEG"},
                                               {"camera", "Nikon D750"},
                                               {"calendar", "2024-05-17"}}));
    EXPECT_EQ(Stage::facts(bare), (QList<Fact>{{"aspectratio", "640 \u00D7 480"}, {"doc", "PNG"}}));
    // With no photo info there are no facts at all, not even the dimensions.
    EXPECT_TRUE(Stage::facts(std::nullopt).isEmpty());
}

TEST(Stage, TextsOfTheHeaderAndHint) {
    // The index is zero-based and padded to two digits; a number above 99 is shown whole.
    EXPECT_EQ(Stage::plateTitle(0), "Plate 01");
    EXPECT_EQ(Stage::plateTitle(11), "Plate 12");
    EXPECT_EQ(Stage::plateTitle(122), "Plate 123");
#ifdef Q_OS_MACOS
    EXPECT_TRUE(Stage::hintText().contains("Command Left goes back, Command Z undoes."));
#else
    EXPECT_TRUE(Stage::hintText().contains("Ctrl Left goes back, Ctrl Z undoes."));
#endif
}

TEST(Stage, HeaderFollowsThePhoto) {
    // The Stage is built on the run's environment, so it follows that session's current photo.
    test::ReviewRun run(wideAndTall);
    Stage stage(*run.environment);
    EXPECT_EQ(stage.plate()->text(), "Plate 01");
    EXPECT_EQ(stage.fileName()->text(), "a-wide.jpg");
    const auto chips = stage.chips();
    ASSERT_EQ(chips.size(), 2); // generated photos carry no camera or date
    EXPECT_EQ(chips[0]->symbol(), "aspectratio");
    EXPECT_EQ(chips[0]->text(), "600 \u00D7 400");
    EXPECT_EQ(chips[1]->symbol(), "doc");
    EXPECT_EQ(chips[1]->accessibleName(), "JPEG");

    // The header is checked straight after the jump, with no events processed, so it updates as
    // part of the jump itself.
    run.session->jump(1);
    EXPECT_EQ(stage.plate()->text(), "Plate 02");
    EXPECT_EQ(stage.fileName()->text(), "b-tall.jpg");
    EXPECT_EQ(stage.chips()[0]->text(), "400 \u00D7 600");
}

TEST(Stage, HintKeepsItsHeightWhenTheWindowIsSmall) {
    test::ReviewRun run(wideAndTall);
    Stage stage(*run.environment);
    // At 320 by 160 the hint wraps to three lines. It still gets its full height for that width
    // rather than being squeezed, the file name keeps at least 60 points, and each chip keeps its
    // size hint.
    stage.resize(320, 160);
    stage.show();
    QApplication::processEvents();
    const design::LimitedText* hint = stage.hint();
    EXPECT_EQ(hint->lineCount(hint->width()), 3);
    EXPECT_EQ(hint->height(), hint->heightForWidth(hint->width()));
    EXPECT_GE(stage.fileName()->width(), 60);
    for (const design::FactChip* chip : stage.chips()) {
        EXPECT_EQ(chip->size(), chip->sizeHint()) << chip->text().toStdString();
    }
}

// Short of room, the chips go to a line of their own and the longest of them ends in an
// ellipsis before the file name gives up anything; at the last, the name keeps its extension.
TEST(Stage, TheFileNameGivesWayLastAndChipsEndInAnEllipsis) {
    const std::string name = "DSC01870 Lago di Braies at first light.jpg";
    test::ReviewRun run({{"a.jpg"}, {name}});
    // This overwrites the second photo with a small grey image that carries a make, model and
    // date. Those add the camera and date chips, giving four in all.
    test::writePhoto(test::solid(60, 40, {128, 128, 128}), run.folder / name,
                     {.exif = {{"Exif.Image.Make", "Eastman Kodak Company"},
                               {"Exif.Image.Model", "KODAK DC240 ZOOM DIGITAL CAMERA"},
                               {"Exif.Photo.DateTimeOriginal", "2001:07:14 09:30:00"}}});
    Stage stage(*run.environment);
    run.session->jump(1);
    run.settle();
    stage.show();
    // Each resize is followed by two rounds of event processing, so that work queued while
    // handling the first round is also done before anything is checked.
    const auto at = [&](int width) {
        stage.resize(width, 500);
        QApplication::processEvents();
        QApplication::processEvents();
    };
    const auto chips = stage.chips();
    ASSERT_EQ(chips.size(), 4);
    // The camera chip holds the model in title case, without repeating the make.
    EXPECT_EQ(chips[2]->text(), "Kodak DC240 Zoom Digital Camera");
    const design::LimitedText* file = stage.fileName();

    at(1400); // room for all on one line
    EXPECT_EQ(file->shownText(), file->text());
    for (const design::FactChip* chip : chips) {
        EXPECT_EQ(chip->shownText(), chip->text());
        // Each chip's vertical centre is within a point of the file name's, so they share one
        // line.
        EXPECT_NEAR(chip->y() + chip->height() / 2.0, file->y() + file->height() / 2.0, 1);
    }

    at(440); // the stage at the window's least width
    EXPECT_EQ(file->shownText(), file->text());
    // Every chip's top is below the file name's bottom, so the chips have moved to a line of their
    // own.
    EXPECT_GE(chips[0]->y(), file->y() + file->height());
    EXPECT_TRUE(chips[2]->shownText().endsWith(u'\u2026'));
    EXPECT_TRUE(chips[2]->shownText().startsWith("Kodak DC240"));
    // Only the camera chip, the longest, is cut short; the size, format and date chips stay whole.
    for (const int shortOne : {0, 1, 3}) {
        EXPECT_EQ(chips[shortOne]->shownText(), chips[shortOne]->text());
    }
    EXPECT_LE(chips[3]->x() + chips[3]->width(), stage.width());

    at(200); // less than the name alone
    EXPECT_TRUE(file->shownText().contains(u'\u2026'));
    // Even when shortened, the name keeps its .jpg ending.
    EXPECT_TRUE(file->shownText().endsWith(".jpg"));
    for (const design::FactChip* chip : chips) {
        // No chip is shrunk below its minimum size hint, and each shows its text either whole or
        // ending in an ellipsis.
        EXPECT_GE(chip->width(), chip->minimumSizeHint().width());
        EXPECT_TRUE(chip->shownText() == chip->text() || chip->shownText().endsWith(u'\u2026'));
    }
}

TEST(Stage, ChipsShareTheirRoomTheLongestGivingWayFirst) {
    const struct {
        int room;
        QList<int> widths;
    } cases[] = {
        {400, {60, 40, 200}},
        {250, {60, 40, 150}},
        {150, {55, 40, 55}},
        {30, {30, 30, 30}},
    };
    for (const auto& c : cases) {
        // The arguments are the room, each chip's wanted width and each chip's minimum. At 250
        // there is a shortfall of 50 against the 300 wanted, and the 200-wide chip gives all of it
        // up. At 150 that chip comes down to meet the 60-wide one, and both then shrink together:
        // 40 + 2 × 55 = 150. At 30 every chip gets its minimum of 30, even though the total of 90
        // exceeds the room.
        EXPECT_EQ(Stage::shareWidths(c.room, {60, 40, 200}, {30, 30, 30}), c.widths) << c.room;
    }
}

} // namespace
