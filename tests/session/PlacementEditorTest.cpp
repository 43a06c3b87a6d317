/*
 * Tests PlacementEditor, which holds the mark's placement on a photo, snaps and clamps each edit,
 * keeps undo and redo history, and saves the placement, snap mode and grid step through Settings.
 * The fixture hands the editor a clock that tests move by hand, so the timing that merges nudges
 * gives the same result on every run. Where the result depends on the mark's geometry, tests
 * compute the expected placement with MarkFacts' own clamped and snapped rather than writing
 * positions out.
 */
#include "SessionFixture.h"

#include "session/PlacementEditor.h"
#include "session/Settings.h"

#include <QSignalSpy>
#include <cmath>
#include <functional>

namespace orvane::test {
namespace {

using SnapMode = PlacementEditor::SnapMode;

// An editor on a 1200 by 800 photo with a 2:1 mark, shown 600 by 400 on screen, saving to a
// settings file of its own.
class PlacementEditorTest : public SessionTest {
protected:
    // Members initialize in declaration order, so settings and mark exist before editor is built
    // from settings.
    Settings settings{store()};
    std::optional<MarkFacts> mark = MarkFacts{.aspect = 2, .supportsColor = true};
    // The lambda reads clock->now on every call, so clock->advance in a test changes the time the
    // editor sees.
    PlacementEditor editor{settings, [clock = clock] { return clock->now; }};

    void SetUp() override {
        editor.setPhoto(mark, {1200, 800});
        editor.setDisplayedPhotoRect({10, 10, 600, 400});
    }

    // Keeps the current opacity, size and colour and changes only the center, so comparisons
    // differ in position alone.
    Placement at(double x, double y) const {
        Placement p = editor.placement();
        p.centerX = x;
        p.centerY = y;
        return p;
    }
    // Moves the mark without adding an undo step; tests that need history call pushUndo
    // themselves.
    void place(double x, double y) { editor.apply(at(x, y), false); }
    std::size_t undoSteps() const { return editor.undoStack().size(); }
    std::optional<Placement> storedPlacement() const {
        return Placement::fromJson(stored("placement").toByteArray().toStdString());
    }
};

TEST_F(PlacementEditorTest, RestoresValidSettingsAndIgnoresInvalidOnes) {
    Placement large;
    large.sizePercent = 500; // restored as stored: clamping waits for a photo
    large.color = MarkColor::invert;
    const QByteArray largeJson = QByteArray::fromStdString(*large.toJson());

    // Each case writes one set of keys into an emptied store and checks a freshly restored editor.
    // A rejected value leaves its default in place rather than failing the restore.
    const struct {
        const char* name;
        std::function<void(QSettings&)> store;
        std::function<void(const PlacementEditor&)> check;
    } cases[] = {
        {"nothing stored", [](QSettings&) {},
         [](const PlacementEditor& e) {
             EXPECT_EQ(e.snapMode(), SnapMode::free);
             EXPECT_EQ(e.gridStep(), PlacementEditor::defaultGridStep);
             EXPECT_EQ(e.placement(), Placement{});
             EXPECT_FALSE(e.canUndo());
             EXPECT_FALSE(e.canRedo());
         }},
        {"grid step 2.5", [](QSettings& s) { s.setValue("gridStep", 2.5); },
         [](const PlacementEditor& e) { EXPECT_EQ(e.gridStep(), 2.5); }},
        {"grid step 5", [](QSettings& s) { s.setValue("gridStep", 5.0); },
         [](const PlacementEditor& e) { EXPECT_EQ(e.gridStep(), 5.0); }},
        {"grid step 10", [](QSettings& s) { s.setValue("gridStep", 10.0); },
         [](const PlacementEditor& e) { EXPECT_EQ(e.gridStep(), 10.0); }},
        {"grid step 10 as text", [](QSettings& s) { s.setValue("gridStep", "10"); },
         [](const PlacementEditor& e) { EXPECT_EQ(e.gridStep(), 10.0); }},
        {"grid step 7 is ignored", [](QSettings& s) { s.setValue("gridStep", 7.0); },
         [](const PlacementEditor& e) { EXPECT_EQ(e.gridStep(), 5.0); }},
        {"grid step -1 is ignored", [](QSettings& s) { s.setValue("gridStep", -1.0); },
         [](const PlacementEditor& e) { EXPECT_EQ(e.gridStep(), 5.0); }},
        {"grid step not a number", [](QSettings& s) { s.setValue("gridStep", "wide"); },
         [](const PlacementEditor& e) { EXPECT_EQ(e.gridStep(), 5.0); }},
        {"snap center", [](QSettings& s) { s.setValue("snapMode", "center"); },
         [](const PlacementEditor& e) { EXPECT_EQ(e.snapMode(), SnapMode::center); }},
        {"snap unknown", [](QSettings& s) { s.setValue("snapMode", "magnet"); },
         [](const PlacementEditor& e) { EXPECT_EQ(e.snapMode(), SnapMode::free); }},
        {"placement", [&](QSettings& s) { s.setValue("placement", largeJson); },
         [&](const PlacementEditor& e) { EXPECT_EQ(e.placement(), large); }},
        {"placement not JSON", [](QSettings& s) { s.setValue("placement", QByteArray("{no")); },
         [](const PlacementEditor& e) { EXPECT_EQ(e.placement(), Placement{}); }},
        {"placement without opacity",
         [](QSettings& s) {
             // Holds every field but opacity: such a placement is rejected whole, and the default
             // is used instead.
             s.setValue(
                 "placement",
                 QByteArray(R"({"centerX":0.1,"centerY":0.1,"sizePercent":5,"color":"auto"})"));
         },
         [](const PlacementEditor& e) { EXPECT_EQ(e.placement(), Placement{}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store()->clear();
        c.store(*store());
        // A new Settings reads what was just stored. An empty clock is enough for these checks.
        Settings restoredFrom(store());
        c.check(PlacementEditor(restoredFrom, {}));
    }
}

TEST_F(PlacementEditorTest, ApplySnapsClampsPublishesAndSaves) {
    Placement wild = editor.placement();
    wild.centerX = 1.4;
    wild.sizePercent = 150;
    wild.opacity = 1.3;
    QSignalSpy published(&editor, &PlacementEditor::placementChanged);
    editor.apply(wild, true);
    // Under the default free snap mode, the expected value is the mark's own clamping of wild on
    // the 1200 by 800 photo.
    const Placement expected = mark->clamped(wild, {1200, 800});
    EXPECT_EQ(editor.placement(), expected);
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(storedPlacement(), expected);
    EXPECT_TRUE(editor.undoStack().empty()); // apply never records history itself

    // A value that cannot be stored leaves the saved placement as it was.
    PlacementEditor withoutPhoto(settings, {}); // so no clamping
    Placement broken;
    broken.opacity = std::nan("");
    // Shares settings with the fixture's editor, so the check below reads what the first apply
    // saved.
    withoutPhoto.apply(broken, true);
    EXPECT_EQ(storedPlacement(), expected);
}

TEST_F(PlacementEditorTest, EachChangeIsOneUndoStepAndAGestureIsOneForAll) {
    const Placement start = editor.placement();
    editor.change(at(0.3, 0.3));
    editor.change(at(0.4, 0.4));
    // Each change records the placement it replaces: start before the first, and 0.3, 0.3 before
    // the second.
    EXPECT_EQ(editor.undoStack(), (std::vector<Placement>{start, at(0.3, 0.3)}));

    editor.beginGesture();
    editor.beginGesture(); // already under way: no second step
    editor.change(at(0.5, 0.5));
    editor.cycleColor(); // during a drag the colour changes without a step of its own
    editor.change(at(0.6, 0.6));
    editor.endGesture();
    // Two steps come from the plain changes and one from the whole gesture, recorded at its start
    // with the placement at 0.4, 0.4.
    EXPECT_EQ(editor.undoStack().size(), 3u);
    // The colour started at the default, and one cycle from there gives white, as CyclingTheColour
    // also shows.
    EXPECT_EQ(editor.placement().color, MarkColor::white);
    // One undo reverts the whole gesture: both moves and the colour.
    editor.undo();
    EXPECT_EQ(editor.placement(), at(0.4, 0.4));
    EXPECT_TRUE(editor.canRedo());

    // A change after undo forgets what could be redone, and every change is saved.
    editor.change(at(0.2, 0.7));
    EXPECT_FALSE(editor.canRedo());
    // A fresh Settings on the same store shows the change reached storage, not only the editor.
    EXPECT_EQ(Settings(store()).placement(), at(0.2, 0.7));
}

TEST_F(PlacementEditorTest, UndoHistoryIsLimitedAndASnapshotForgetsRedo) {
    // 201 snapshots at x 0.300, 0.301 and so on up to 0.500; only the newest 200 are kept.
    for (int i = 0; i < 201; ++i) {
        place(0.3 + i * 0.001, 0.5);
        editor.pushUndo();
    }
    EXPECT_EQ(undoSteps(), 200u);
    EXPECT_DOUBLE_EQ(editor.undoStack().front().centerX, 0.301); // the first is gone

    editor.undo();
    EXPECT_TRUE(editor.canRedo());
    editor.pushUndo();
    EXPECT_FALSE(editor.canRedo());
    EXPECT_TRUE(editor.redoStack().empty());
}

TEST_F(PlacementEditorTest, UndoAndRedoWalkTheHistoryAndResnap) {
    place(0.3, 0.4);
    editor.pushUndo();
    place(0.6, 0.5);
    editor.undo();
    // Undo went back to the pushed 0.3 and kept 0.6 for redo.
    EXPECT_EQ(editor.placement().centerX, 0.3);
    EXPECT_TRUE(editor.canRedo());
    editor.redo();
    EXPECT_EQ(editor.placement().centerX, 0.6);
    EXPECT_FALSE(editor.canRedo());
    EXPECT_TRUE(editor.canUndo());

    // A placement recorded in free mode comes back snapped to the grid.
    place(0.33, 0.41);
    editor.pushUndo();
    editor.setSnap(SnapMode::grid);
    // Undo applies the current snap mode, so the free-mode 0.33, 0.41 comes back snapped to the
    // grid.
    editor.undo();
    editor.undo();
    // The expected value snaps the 0.33, 0.41 placement to the grid and then clamps it to the
    // photo.
    const Placement onGrid = mark->clamped(
        mark->snapped(Placement{0.33, 0.41, editor.placement().opacity,
                                editor.placement().sizePercent, editor.placement().color},
                      {1200, 800}, 0.05),
        {1200, 800});
    EXPECT_EQ(editor.placement(), onGrid);
}

TEST_F(PlacementEditorTest, AChangeIsSnappedAndKeptOnThePhoto) {
    editor.setSnap(SnapMode::center);
    editor.change(at(0.51, 0.49));
    // 0.51 and 0.49 are both close enough to the middle to be pulled to 0.5.
    EXPECT_EQ(editor.placement().centerX, 0.5);
    EXPECT_EQ(editor.placement().centerY, 0.5);
    editor.setSnap(SnapMode::free);
    editor.change(at(3, -2));
    EXPECT_EQ(editor.placement(), mark->clamped(at(3, -2), {1200, 800}));
}

TEST_F(PlacementEditorTest, ChangingTheSnapModeAndGridStep) {
    place(0.53, 0.92);
    editor.setSnap(SnapMode::center);
    // Center snapping pulls x from 0.53 to 0.5 but leaves y at 0.92, far from the middle, and the
    // move costs one undo step.
    EXPECT_EQ(editor.placement().centerX, 0.5);
    EXPECT_EQ(editor.placement().centerY, 0.92);
    EXPECT_EQ(undoSteps(), 1u);
    editor.setSnap(SnapMode::center); // unchanged: nothing
    EXPECT_EQ(undoSteps(), 1u);

    editor.setSnap(SnapMode::grid);
    EXPECT_EQ(undoSteps(), 2u);
    const Placement snapped = editor.placement();
    editor.setSnap(SnapMode::free); // moves nothing, records nothing
    EXPECT_EQ(editor.placement(), snapped);
    EXPECT_EQ(undoSteps(), 2u);
    EXPECT_EQ(stored("snapMode").toString(), "free");

    place(0.33, 0.41);
    editor.setGridStep(10); // free mode: stored only
    EXPECT_EQ(editor.gridStep(), 10.0);
    EXPECT_EQ(stored("gridStep").toDouble(), 10.0);
    EXPECT_EQ(editor.placement().centerX, 0.33);
    EXPECT_EQ(undoSteps(), 2u);

    editor.setSnap(SnapMode::grid);
    editor.setGridStep(2.5); // grid mode: the mark moves onto the finer grid, one step
    // Two steps came before, one for switching to grid and one for the move onto the 2.5 grid.
    EXPECT_EQ(undoSteps(), 4u);
}

TEST_F(PlacementEditorTest, RapidNudgesMergeIntoOneUndoStep) {
    place(0.5, 0.5);
    // With gaps of 0.3 seconds, all three nudges share one step.
    editor.nudge(1, 0);
    clock->advance(0.3);
    editor.nudge(1, 0);
    clock->advance(0.3);
    editor.nudge(0, -10);
    EXPECT_EQ(undoSteps(), 1u);
    // A nudge is measured in pixels of the 600 by 400 displayed photo. Two 1-pixel nudges add
    // 2/600, about 0.0033, and -10 vertically subtracts 10/400, which is 0.025.
    EXPECT_NEAR(editor.placement().centerX, 0.5 + 2.0 / 600, 1e-12);
    EXPECT_NEAR(editor.placement().centerY, 0.5 - 10.0 / 400, 1e-12);
    // After 1.5 seconds the next nudge starts a step of its own.
    clock->advance(1.5);
    editor.nudge(-1, 0);
    EXPECT_EQ(undoSteps(), 2u);
    editor.undo();
    editor.undo();
    // The first undo removes the separate nudge and the second removes the merged three.
    EXPECT_EQ(editor.placement().centerX, 0.5);
}

TEST_F(PlacementEditorTest, ANudgeWithoutAPhotoOnScreenDoesNothing) {
    place(0.5, 0.5);
    editor.setDisplayedPhotoRect({});
    editor.nudge(1, 0);
    EXPECT_EQ(editor.placement().centerX, 0.5);
    EXPECT_EQ(undoSteps(), 0u);
    // ...not even remembering when: the next nudge 0.3 s later is a step of its own.
    editor.setDisplayedPhotoRect({0, 0, 600, 400});
    clock->advance(0.3);
    editor.nudge(1, 0);
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(PlacementEditorTest, NudgesByMode) {
    // Sets the mode, starts from the middle and waits two seconds so each nudge is a step of its
    // own, then returns where x ended.
    const auto moved = [&](SnapMode mode, double dx) {
        editor.setSnap(mode);
        place(0.5, 0.5);
        clock->advance(2);
        editor.nudge(dx, 0);
        return editor.placement().centerX;
    };
    // One grid cell right of the middle, found by the mark's own snapping and clamping from 0.55.
    const double oneCell =
        mark->clamped(mark->snapped(at(0.55, 0.5), {1200, 800}, 0.05), {1200, 800}).centerX;
    EXPECT_EQ(moved(SnapMode::grid, 10), oneCell); // one cell, however large the step
    EXPECT_EQ(moved(SnapMode::grid, 1), oneCell);
    EXPECT_NEAR(moved(SnapMode::center, 1), 0.5 + 1.0 / 600, 1e-12); // not pulled back
    EXPECT_NEAR(moved(SnapMode::free, 10), 0.5 + 10.0 / 600, 1e-12);
}

TEST_F(PlacementEditorTest, CyclingTheColour) {
    const MarkColor expected[] = {MarkColor::white, MarkColor::black, MarkColor::invert,
                                  MarkColor::automatic};
    for (MarkColor color : expected) {
        editor.cycleColor();
        EXPECT_EQ(editor.placement().color, color);
    }
    // Each cycle outside a gesture is one undo step.
    EXPECT_EQ(undoSteps(), 4u);
}

TEST_F(PlacementEditorTest, AMarkThatCannotBeRecolouredKeepsItsColours) {
    editor.setPhoto(MarkFacts{.aspect = 2, .supportsColor = false}, {1200, 800});
    const Placement before = editor.placement();
    editor.cycleColor();
    EXPECT_EQ(editor.placement(), before);
    EXPECT_FALSE(editor.canUndo());
}

TEST_F(PlacementEditorTest, ANewPhotoKeepsThePlacementOnItAndStartsAFreshHistory) {
    editor.change(at(0.95, 0.5));
    QSignalSpy undoFlag(&editor, &PlacementEditor::canUndoChanged);
    // On a tall 400 by 2000 photo, x 0.95 is clamped again for the new shape. The history is
    // cleared with a single canUndoChanged.
    editor.setPhoto(mark, {400, 2000});
    EXPECT_FALSE(editor.canUndo());
    EXPECT_EQ(undoFlag.count(), 1);
    EXPECT_EQ(editor.placement(), mark->clamped(at(0.95, 0.5), {400, 2000}));
}

} // namespace
} // namespace orvane::test
