/*
 * Tests the control panel against a live review session that PanelRun builds and shows at the
 * review column's width. Each test acts either through the panel's widgets (segment clicks, slider
 * moves, button clicks) or straight on the session's editor, then checks that the panel's widgets
 * and the session state agree. Undo behaviour is measured by the size of the editor's undo stack,
 * and slider drags by whether the editor reports a gesture. Writes finish only when the event loop
 * runs, so counts, statuses and errors are read after settle().
 */
#include "PanelRun.h"
#include "support/ReviewFixture.h"

#include "design/Button.h"
#include "design/ErrorLine.h"
#include "design/Label.h"
#include "design/LimitedText.h"
#include "design/Metrics.h"
#include "design/NumberField.h"
#include "design/Palette.h"
#include "design/ProgressBar.h"
#include "design/ReadoutChip.h"
#include "design/Segmented.h"
#include "design/SliderRow.h"
#include "design/TextLabel.h"
#include "engine/PlacementGeometry.h"
#include "engine/mark/Mark.h"
#include "screens/ControlPanel.h"
#include "screens/ReviewView.h"
#include "screens/Stage.h"
#include "screens/StageArea.h"
#include "session/Session.h"

#include <QApplication>
#include <QImage>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace orvane;
using namespace orvane::design;
namespace fs = std::filesystem;

using namespace orvane::test;

namespace {

using SnapMode = PlacementEditor::SnapMode;

} // namespace

// Runs once with a mark that can be recolored and once with one that cannot. Both cases check the
// color control's enabled state, its tooltip and whether the drawn label is shown.
TEST(ControlPanel, ColorControlFollowsWhetherTheMarkCanBeRecolored) {
    const struct {
        bool recolorable;
        const char* tooltip;
    } cases[] = {
        {true, "C cycles Auto, White, Black, Invert. Auto picks white or black from the photo "
               "under the mark."},
        {false, "This SVG has its own colors, so it is drawn as is."},
    };
    for (const auto& c : cases) {
        // One photo is enough, and the second argument decides whether the mark can be recolored.
        PanelRun r({{"a.jpg"}}, c.recolorable);
        ControlPanel& panel = *r.panel;
        EXPECT_EQ(panel.markName()->text(), QStringLiteral("mark.svg"));
        EXPECT_EQ(panel.colorControl()->isEnabled(), c.recolorable);
        EXPECT_EQ(panel.colorControl()->toolTip(), QString::fromUtf8(c.tooltip));
        // The "Drawn …" label is shown only when the color control is live.
        EXPECT_EQ(shown(panel.drawnLabel(), panel), c.recolorable);
        EXPECT_EQ(panel.colorControl()->title(0), QStringLiteral("Auto"));
        EXPECT_EQ(panel.colorControl()->title(3), QStringLiteral("Invert"));

        // A dimmed control takes no clicks.
        const auto before = r.session().editor().placement().color;
        // Segment 2 is Black in the order the titles and tooltip give: Auto, White, Black, Invert.
        clickSegment(panel.colorControl(), 2);
        EXPECT_EQ(r.session().editor().placement().color == MarkColor::black, c.recolorable);
        if (!c.recolorable) {
            // With a disabled control the click is dropped, so the color stays where it was.
            EXPECT_EQ(r.session().editor().placement().color, before);
        }
    }
}

// Each explicit color is applied to the editor directly, and the label and the segment selection
// must both follow it.
TEST(ControlPanel, SaysHowTheMarkIsDrawn) {
    PanelRun r;
    const struct {
        MarkColor color;
        const char* text;
    } cases[] = {
        {MarkColor::white, "Drawn White"},
        {MarkColor::black, "Drawn Black"},
        {MarkColor::invert, "Inverted"},
    };
    for (const auto& c : cases) {
        Placement p = r.session().editor().placement();
        p.color = c.color;
        r.session().editor().apply(p, false);
        EXPECT_EQ(r.panel->drawnLabel()->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(r.panel->colorControl()->selectionAs<MarkColor>(), c.color);
    }
    // Auto is told as the colour it resolves to, never as "Auto".
    Placement p = r.session().editor().placement();
    p.color = MarkColor::automatic;
    r.session().editor().apply(p, false);
    // Auto depends on the photo under the mark, so the test accepts either text. It then pins the
    // text to whatever the session resolved.
    const QString automatic = r.panel->drawnLabel()->text();
    EXPECT_TRUE(automatic == "Drawn White" || automatic == "Drawn Black")
        << automatic.toStdString();
    EXPECT_EQ(automatic, ControlPanel::drawnText(r.session().resolvedColor()));
}

// Placement fields are fractions, and the chips show them as percentages. Position keeps one
// decimal (0.84 gives "84.0"), while opacity and size show none (0.7 gives "70").
TEST(ControlPanel, ReadsThePlacement) {
    PanelRun r;
    r.place([](Placement& p) {
        p.centerX = 0.84;
        p.centerY = 0.92;
        p.opacity = 0.7;
        p.sizePercent = 22;
    });
    EXPECT_EQ(r.panel->xChip()->value(), QStringLiteral("84.0"));
    EXPECT_EQ(r.panel->yChip()->value(), QStringLiteral("92.0"));
    EXPECT_EQ(r.panel->xChip()->unit(), QStringLiteral("x"));
    EXPECT_EQ(r.panel->yChip()->unit(), QStringLiteral("y"));
    EXPECT_EQ(r.panel->opacityRow()->chip()->value(), QStringLiteral("70"));
    EXPECT_EQ(r.panel->sizeRow()->chip()->value(), QStringLiteral("22"));
    // The sliders end where the placement's own bounds do.
    EXPECT_EQ(r.panel->sizeRow()->minimum(), geometry::minimumSizePercent);
    EXPECT_EQ(r.panel->sizeRow()->maximum(), geometry::maximumSizePercent);
    // Opacity is stored as a fraction but the row works in percent, so its bounds are the geometry
    // bounds times 100.
    EXPECT_EQ(r.panel->opacityRow()->minimum(), geometry::minimumOpacity * 100);
    EXPECT_EQ(r.panel->opacityRow()->maximum(), geometry::maximumOpacity * 100);

    r.place([](Placement& p) { p.centerX = 0.5; });
    EXPECT_EQ(r.panel->xChip()->value(), QStringLiteral("50.0"));
}

// The row keeps the slider's exact value for the placement, and only its chip rounds.
TEST(ControlPanel, SliderValuesSetThePlacementUnrounded) {
    PanelRun r;
    SliderRow* opacity = r.panel->opacityRow();
    opacity->slider()->setValue(333); // a third of the way: 33.3
    EXPECT_NEAR(opacity->value(), 33.3, 1e-9);
    // Opacity goes into the placement divided by 100; 33.3 on the row becomes 0.333.
    EXPECT_DOUBLE_EQ(r.session().editor().placement().opacity, opacity->value() / 100);
    // The chip rounds 33.3 down to "33", while the placement above keeps the fraction.
    EXPECT_EQ(opacity->chip()->value(), QStringLiteral("33"));

    SliderRow* size = r.panel->sizeRow();
    size->slider()->setValue(500);
    EXPECT_DOUBLE_EQ(r.session().editor().placement().sizePercent, size->value());
    // Size is used as the row gives it, with no scaling. Position 500 lands on 51.
    EXPECT_DOUBLE_EQ(size->value(), 51);
}

// Pressing the slider starts an editor gesture, and every value set while it is down folds into
// that one step. Releasing it ends the gesture.
TEST(ControlPanel, OneSliderDragIsOneUndoStep) {
    PanelRun r;
    r.place([](Placement& p) {
        p.centerX = 0.97;
        p.centerY = 0.5;
        p.sizePercent = 20;
    });
    // The mark is placed near the right edge first, so that growing it must move its center.
    const double startX = r.session().editor().placement().centerX;
    const auto steps = r.session().editor().undoStack().size();

    SliderRow* size = r.panel->sizeRow();
    size->slider()->setSliderDown(true);
    EXPECT_TRUE(r.session().editor().gestureActive());
    for (int position : {300, 450, 592}) { // 31.4, 46.1, 60.0
        size->slider()->setValue(position);
    }
    size->slider()->setSliderDown(false);
    EXPECT_FALSE(r.session().editor().gestureActive());

    // Position 592 maps to about 60, so the check allows a small margin.
    EXPECT_NEAR(r.session().editor().placement().sizePercent, 60, 0.05);
    // Every value was clamped: the larger mark no longer fits so near the edge.
    EXPECT_LT(r.session().editor().placement().centerX, startX);
    // Three value changes, and each one clamped the center, but the stack grew by exactly one.
    ASSERT_EQ(r.session().editor().undoStack().size(), steps + 1);

    // A single undo restores both fields the drag changed: the size and the clamped center.
    r.panel->undoButton()->click();
    EXPECT_DOUBLE_EQ(r.session().editor().placement().sizePercent, 20);
    EXPECT_DOUBLE_EQ(r.session().editor().placement().centerX, startX);
    EXPECT_EQ(r.panel->sizeRow()->chip()->value(), QStringLiteral("20"));

    // The opacity slider takes the same path.
    const double opacity = r.session().editor().placement().opacity;
    // drag() sends the same press, values and release sequence. Position 900 ends at opacity 0.9.
    drag(r.panel->opacityRow(), {100, 200, 900});
    EXPECT_DOUBLE_EQ(r.session().editor().placement().opacity, 0.9);
    r.panel->undoButton()->click();
    EXPECT_DOUBLE_EQ(r.session().editor().placement().opacity, opacity);
}

// Color clicks always go through the editor, even when they change nothing. Snap clicks behave
// differently, as the next test shows.
TEST(ControlPanel, PickingTheSelectedColorStillMakesAnUndoStep) {
    PanelRun r;
    r.place([](Placement& p) { p.color = MarkColor::white; });
    const auto steps = r.session().editor().undoStack().size();
    clickSegment(r.panel->colorControl(), 1); // White, already selected
    EXPECT_EQ(r.session().editor().undoStack().size(), steps + 1);
    EXPECT_EQ(r.session().editor().placement().color, MarkColor::white);

    // During a gesture the edit joins the gesture's step.
    r.session().editor().beginGesture();
    const auto during = r.session().editor().undoStack().size();
    clickSegment(r.panel->colorControl(), 3);
    EXPECT_EQ(r.session().editor().undoStack().size(), during);
    EXPECT_EQ(r.session().editor().placement().color, MarkColor::invert);
    r.session().editor().endGesture();
}

// Covers the snap mode control, the grid cell control that appears only in grid mode, and how both
// fit the 300-pixel panel.
TEST(ControlPanel, SnappingAndTheGridCellControl) {
    PanelRun r;
    ControlPanel& panel = *r.panel;
    // Each as wide as its titles with their padding need.
    EXPECT_EQ(panel.snapControl()->width(), panel.snapControl()->sizeHint().width());
    EXPECT_EQ(panel.snapControl()->toolTip(),
              QStringLiteral("G cycles. Grid snaps the mark's center or nearest edge to the "
                             "lines. Center pulls the mark onto the photo's midlines when it "
                             "comes close."));
    EXPECT_EQ(panel.gridControl()->toolTip(),
              QStringLiteral("Cell size, as a share of the photo's width and height."));
    const QStringList gridTitles{panel.gridControl()->title(0), panel.gridControl()->title(1),
                                 panel.gridControl()->title(2)};
    EXPECT_EQ(gridTitles, (QStringList{"2.5%", "5%", "10%"}));

    // Picking the mode already chosen changes nothing.
    const auto steps = r.session().editor().undoStack().size();
    // Segment 0 is Free, the starting mode. Re-picking it adds no undo step, unlike the color
    // control.
    clickSegment(panel.snapControl(), 0);
    EXPECT_EQ(r.session().editor().snapMode(), SnapMode::free);
    EXPECT_EQ(r.session().editor().undoStack().size(), steps);

    const struct {
        int segment;
        SnapMode mode;
        bool gridShown;
    } cases[] = {
        {1, SnapMode::grid, true},
        {2, SnapMode::center, false},
        {0, SnapMode::free, false},
    };
    for (const auto& c : cases) {
        clickSegment(panel.snapControl(), c.segment);
        EXPECT_EQ(r.session().editor().snapMode(), c.mode);
        EXPECT_EQ(panel.snapControl()->selectionAs<SnapMode>(), c.mode);
        EXPECT_EQ(shown(panel.gridControl(), panel), c.gridShown);
    }

    // The cell control, and the panel following a change made elsewhere.
    r.session().editor().setSnap(SnapMode::grid);
    EXPECT_TRUE(shown(panel.gridControl(), panel));
    // The cell control's width is only valid after the layout pass that this call runs.
    QApplication::processEvents(); // lays the row out again with the cell control in it
    EXPECT_GT(panel.gridControl()->width(), 0);
    // Everything fits the review screen's column.
    EXPECT_LE(panel.minimumSizeHint().width(), 300);
    EXPECT_LE(rightEdge(panel.gridControl(), panel), panel.width());
    // The default cell is 5%, the middle title. Clicking another segment passes its value as a
    // double to the editor's grid step.
    EXPECT_EQ(panel.gridControl()->selectionAs<double>(), 5.0);
    clickSegment(panel.gridControl(), 2);
    EXPECT_EQ(r.session().editor().gridStep(), 10.0);
    clickSegment(panel.gridControl(), 0);
    EXPECT_EQ(r.session().editor().gridStep(), 2.5);
    EXPECT_EQ(panel.gridControl()->selectionAs<double>(), 2.5);
}

// Enabled states follow the queue position and the undo stack: the first photo has no Back, and a
// fresh stack has nothing to undo or redo.
TEST(ControlPanel, ButtonsCallTheSession) {
    PanelRun r;
    ControlPanel& panel = *r.panel;
    EXPECT_FALSE(panel.backButton()->isEnabled());
    EXPECT_TRUE(panel.skipButton()->isEnabled());
    EXPECT_FALSE(panel.undoButton()->isEnabled());
    EXPECT_FALSE(panel.redoButton()->isEnabled());
    EXPECT_EQ(panel.stampButton()->kind(), ButtonKind::primary);
    EXPECT_EQ(panel.stampButton()->accessoryText(), QStringLiteral("Return"));
    EXPECT_EQ(panel.undoButton()->kind(), ButtonKind::quiet);
    EXPECT_EQ(panel.backButton()->kind(), ButtonKind::secondary);
#ifdef Q_OS_MACOS
    EXPECT_EQ(panel.backButton()->toolTip(), QStringLiteral("Command Left"));
    EXPECT_EQ(panel.skipButton()->toolTip(), QStringLiteral("Command Right"));
#else
    EXPECT_EQ(panel.backButton()->toolTip(), QStringLiteral("Ctrl Left"));
    EXPECT_EQ(panel.skipButton()->toolTip(), QStringLiteral("Ctrl Right"));
#endif
    // Back and Skip share their row equally.
    EXPECT_LE(std::abs(panel.backButton()->width() - panel.skipButton()->width()), 1);

    const Placement before = r.session().editor().placement();
    // One slider move makes one undo step, so Undo turns on; undoing it empties the undo side
    // again.
    r.panel->opacityRow()->slider()->setValue(250);
    ASSERT_TRUE(panel.undoButton()->isEnabled());
    panel.undoButton()->click();
    EXPECT_EQ(r.session().editor().placement(), before);
    EXPECT_FALSE(panel.undoButton()->isEnabled());
    ASSERT_TRUE(panel.redoButton()->isEnabled());
    panel.redoButton()->click();
    EXPECT_DOUBLE_EQ(r.session().editor().placement().opacity, 0.25);

    // Stamp and Skip move forward and Back moves backward, so the index goes 0, 1, 2, 1, 0. Back
    // turns off again at the first photo.
    panel.stampButton()->click();
    EXPECT_EQ(r.session().queue().index(), 1);
    EXPECT_TRUE(panel.backButton()->isEnabled());
    panel.skipButton()->click();
    EXPECT_EQ(r.session().queue().index(), 2);
    panel.backButton()->click();
    EXPECT_EQ(r.session().queue().index(), 1);
    panel.backButton()->click();
    EXPECT_EQ(r.session().queue().index(), 0);
    EXPECT_FALSE(panel.backButton()->isEnabled());
    // After settling, only the stamped photo counts as written, and photo 1 keeps the skipped
    // status its Skip gave it.
    r.settle();
    EXPECT_EQ(r.session().queue().writtenCount(), 1);
    EXPECT_EQ(r.session().queue().statuses().value(r.session().queue().photos().at(1)),
              ReviewQueue::PhotoStatus::skipped);
}

// Twelve photos, p10.jpg to p21.jpg, make the total and the progress fraction easy to check.
TEST(ControlPanel, CountsWhatIsWritten) {
    std::vector<test::PhotoSpec> photos;
    for (int i = 0; i < 12; ++i) {
        photos.push_back({"p" + std::to_string(10 + i) + ".jpg"});
    }
    PanelRun r(photos);
    ControlPanel& panel = *r.panel;
    EXPECT_EQ(panel.writtenChip()->value(), QStringLiteral("0"));
    EXPECT_EQ(panel.writtenChip()->unit(), QStringLiteral("of 12"));
    EXPECT_FALSE(shown(panel.pendingText(), panel));
    EXPECT_FALSE(shown(panel.errorLine(), panel));

    // Settling before each stamp lets the earlier writes finish, so that only the third one is
    // still pending.
    for (int i = 0; i < 3; ++i) {
        r.settle();
        r.session().stampAndAdvance();
    }
    // The last write is only reported back once the event loop runs.
    EXPECT_TRUE(shown(panel.pendingText(), panel));
    EXPECT_EQ(panel.pendingText()->text(), QStringLiteral("Writing 1"));
    r.settle();
    EXPECT_FALSE(shown(panel.pendingText(), panel));
    EXPECT_EQ(panel.writtenChip()->value(), QStringLiteral("3"));
    EXPECT_EQ(panel.writtenChip()->unit(), QStringLiteral("of 12"));
    // Three written out of twelve gives 0.25, and the bar's fill is then a quarter of its track.
    EXPECT_DOUBLE_EQ(panel.progress(), 0.25);
    EXPECT_DOUBLE_EQ(panel.progressBar()->progress(), 0.25);
    const auto g = ProgressBar::geometry(panel.progressBar()->rect(), 0.25);
    EXPECT_DOUBLE_EQ(g.fill.width(), g.track.width() / 4);
    // The bar spans the same width as the row holding the written chip.
    EXPECT_EQ(panel.progressBar()->width(), panel.writtenChip()->parentWidget()->width());
}

// progress() itself does not clamp: 0 of 0 gives 0 rather than a division by zero, and 13 of 12
// gives more than 1. Clamping happens only in the bar's geometry.
TEST(ControlPanel, ProgressIsBoundedOnlyWhenDrawn) {
    EXPECT_EQ(ControlPanel::progress(0, 0), 0.0);
    EXPECT_EQ(ControlPanel::progress(3, 12), 0.25);
    EXPECT_GT(ControlPanel::progress(13, 12), 1.0);

    const QRectF track(0, 0, 200, 6);
    const struct {
        double progress;
        double fill;
    } cases[] = {
        {0, 0},     {-0.5, 0}, {std::numeric_limits<double>::quiet_NaN(), 0},
        {0.25, 50}, {1, 200},  {1.5, 200},
    };
    for (const auto& c : cases) {
        const auto g = ProgressBar::geometry(track, c.progress);
        EXPECT_EQ(g.track, track);
        EXPECT_DOUBLE_EQ(g.fill.width(), c.fill) << c.progress;
        EXPECT_EQ(g.fill.isEmpty(), c.fill == 0) << c.progress;
    }
}

// A failed write puts its full message under the panel in the error color and holds it there while
// other photos are stamped. It is cleared only by returning to the failed photo.
TEST(ControlPanel, AFailedWriteShowsItsWholeMessageInRedUntilThePhotoIsShownAgain) {
    PanelRun r;
    ControlPanel& panel = *r.panel;
    // The output folder cannot be made: a file stands in its place.
    const fs::path output = r.run.dir / "Trip watermarked";
    fs::remove_all(output);
    std::ofstream(output) << "in the way";

    r.session().stampAndAdvance();
    r.settle();
    // The failure is read from the queue, and the panel must show that same text, prefixed with
    // the photo's file name.
    ASSERT_FALSE(r.session().queue().errorMessage().isEmpty());
    EXPECT_TRUE(shown(panel.errorLine(), panel));
    EXPECT_FALSE(shown(panel.pendingText(), panel));
    EXPECT_EQ(panel.errorLine()->message(), r.session().queue().errorMessage());
    EXPECT_TRUE(panel.errorLine()->message().startsWith("a.jpg: "));
    // A failed write does not count as written.
    EXPECT_EQ(panel.writtenChip()->value(), QStringLiteral("0"));

    // Below the count, the panel's width, as tall as all its lines: the file system's sentence
    // names the folder, so it takes more than one. It has the size note's room. (Its height
    // follows its width, which takes the layout a second pass.)
    QApplication::processEvents();
    QApplication::processEvents();
    // The error line takes the size note's place, so the note is hidden while the error is shown.
    EXPECT_FALSE(shown(panel.sizeNote(), panel));
    EXPECT_LE(panel.heightForWidth(panel.width()), panel.height());
    ErrorLine* line = panel.errorLine();
    // Comparing top edges in panel coordinates confirms that the error line sits below the
    // progress bar.
    EXPECT_GT(line->mapTo(&panel, QPoint()).y(), panel.progressBar()->mapTo(&panel, QPoint()).y());
    EXPECT_GT(line->lineCount(line->width()), 1);
    EXPECT_EQ(line->height(), line->heightForWidth(line->width()));
    EXPECT_LE(rightEdge(line, panel), panel.width());
    // The rendered line is scanned for a pixel that exactly matches the palette's error color, and
    // the scan stops at the first match.
    const QImage image = line->grab().toImage();
    const QRgb red = Palette::color(Palette::error).rgb();
    bool hasRed = false;
    for (int y = 0; y < image.height() && !hasRed; ++y) {
        for (int x = 0; x < image.width() && !hasRed; ++x) {
            hasRed = image.pixel(x, y) == red;
        }
    }
    EXPECT_TRUE(hasRed);

    // Stamping the next photo leaves it, its write shown as pending beside the count.
    fs::remove(output);
    r.session().stampAndAdvance();
    EXPECT_TRUE(shown(panel.errorLine(), panel));
    EXPECT_TRUE(shown(panel.pendingText(), panel));
    EXPECT_EQ(panel.pendingText()->text(), QStringLiteral("Writing 1"));
    r.settle();
    EXPECT_TRUE(shown(panel.errorLine(), panel));
    // Back at the photo, the user sees to it.
    r.session().jump(0);
    EXPECT_FALSE(shown(panel.errorLine(), panel));
    EXPECT_TRUE(shown(panel.sizeNote(), panel));
    // Lets the write started by the jump finish before the run is torn down.
    r.settle();
}

// ErrorLine is tested on its own, using a message with a 120-character run that has no break
// point.
TEST(ErrorLine, WrapsALongMessageWholeBesideTheTriangle) {
    const QString message = QStringLiteral("IMG_0001.jpg: ") + QString(120, u'x') +
                            QStringLiteral(" could not be written.");
    ErrorLine line(message);
    // At its preferred width the whole message fits on one line. Its minimum width is smaller, so
    // it can wrap.
    EXPECT_EQ(line.lineCount(line.sizeHint().width()), 1);
    EXPECT_LT(line.minimumSizeHint().width(), line.sizeHint().width());
    // The unbroken run is cut where it must; the words after it keep together.
    const int lines = line.lineCount(200);
    EXPECT_GE(lines, 3);
    // At 200 pixels the long run is split across lines, which more than doubles the height of the
    // single-line layout.
    EXPECT_GT(line.heightForWidth(200), line.heightForWidth(line.sizeHint().width()) * 2);
    EXPECT_LT(line.lineCount(400), lines);
    // The symbol's rectangle ends left of the text and above half the text's height, so it sits
    // beside the first line.
    const ErrorLine::Parts g = line.parts(QRectF(0, 0, 200, line.heightForWidth(200)));
    EXPECT_LT(g.symbol.right(), g.text.left());
    EXPECT_LT(g.symbol.bottom(), g.text.height() / 2); // beside the first line
    EXPECT_EQ(line.accessibleName(), message);
}

// b.jpg is overwritten with text so that it cannot be decoded, and Stamp must go off for it while
// Skip stays on.
TEST(ControlPanel, StampIsOffForAPhotoThatCannotBeRead) {
    PanelRun r({{"a.jpg"}, {"b.jpg"}});
    std::ofstream(r.run.folder / "b.jpg", std::ios::trunc) << "not a photo";
    EXPECT_TRUE(r.panel->stampButton()->isEnabled());
    r.session().jump(1);
    r.settle();
    EXPECT_FALSE(r.panel->stampButton()->isEnabled());
    EXPECT_TRUE(r.panel->skipButton()->isEnabled());
    // Returning to a readable photo turns Stamp back on before any settle.
    r.session().jump(0);
    EXPECT_TRUE(r.panel->stampButton()->isEnabled());
    r.settle();
}

// A press on the track rather than the handle still starts a gesture. The jump and the drag that
// follow then undo together as one step.
TEST(ControlPanel, AClickOnTheSliderTrackAndItsDragAreOneUndoStep) {
    PanelRun r;
    const double before = r.session().editor().placement().sizePercent;
    const auto steps = r.session().editor().undoStack().size();
    QSlider* slider = r.panel->sizeRow()->slider();
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, y));
    EXPECT_TRUE(r.session().editor().gestureActive());
    QTest::mouseMove(slider, QPoint(slider->width() * 4 / 5, y));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() * 4 / 5, y));
    EXPECT_FALSE(r.session().editor().gestureActive());
    EXPECT_GT(r.session().editor().placement().sizePercent, before);
    EXPECT_EQ(r.session().editor().undoStack().size(), steps + 1);
    r.panel->undoButton()->click();
    EXPECT_DOUBLE_EQ(r.session().editor().placement().sizePercent, before);
}

// Destroying the panel while its slider is held must close the editor's gesture, or the editor
// would stay inside it.
TEST(ControlPanel, APanelGoingAwayDuringASliderDragEndsTheGesture) {
    PanelRun r;
    QSlider* slider = r.panel->opacityRow()->slider();
    QTest::mousePress(slider, Qt::LeftButton, {},
                      QPoint(slider->width() / 2, slider->height() / 2));
    ASSERT_TRUE(r.session().editor().gestureActive());
    // The panel is destroyed here, so the reset in PanelRun's destructor finds nothing left to
    // delete.
    r.panel.reset();
    EXPECT_FALSE(r.session().editor().gestureActive());
}
