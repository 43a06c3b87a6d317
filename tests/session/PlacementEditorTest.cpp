#include "SessionFixture.h"

#include "session/PlacementEditor.h"
#include "session/Settings.h"

#include <QSignalSpy>

namespace orvane::test {
namespace {

using SnapMode = PlacementEditor::SnapMode;

// An editor on a 1200 by 800 photo with a 2:1 mark, saving to a settings file of its own.
class PlacementEditorTest : public SessionTest {
protected:
    Settings settings{store()};
    std::shared_ptr<Mark> mark = std::make_shared<Mark>(writeMark(dir / "mark.svg"));
    PlacementEditor editor{settings, [clock = clock] { return clock->now; }};

    void SetUp() override { editor.setPhoto(mark, {1200, 800}); }

    Placement at(double x, double y) const {
        Placement p = editor.placement();
        p.centerX = x;
        p.centerY = y;
        return p;
    }
};

TEST_F(PlacementEditorTest, EachChangeIsOneUndoStepAndAGestureIsOneForAll) {
    const Placement start = editor.placement();
    editor.change(at(0.3, 0.3));
    editor.change(at(0.4, 0.4));
    EXPECT_EQ(editor.undoStack(), (std::vector<Placement>{start, at(0.3, 0.3)}));

    editor.beginGesture();
    editor.change(at(0.5, 0.5));
    editor.change(at(0.6, 0.6));
    editor.endGesture();
    EXPECT_EQ(editor.undoStack().size(), 3u);
    editor.undo();
    EXPECT_EQ(editor.placement(), at(0.4, 0.4));
    EXPECT_TRUE(editor.canRedo());

    // A change after undo forgets what could be redone, and every change is saved.
    editor.change(at(0.2, 0.7));
    EXPECT_FALSE(editor.canRedo());
    EXPECT_EQ(Settings(store()).placement(), at(0.2, 0.7));
}

TEST_F(PlacementEditorTest, AChangeIsSnappedAndKeptOnThePhoto) {
    editor.setSnap(SnapMode::center);
    editor.change(at(0.51, 0.49));
    EXPECT_EQ(editor.placement().centerX, 0.5);
    EXPECT_EQ(editor.placement().centerY, 0.5);
    editor.setSnap(SnapMode::free);
    editor.change(at(3, -2));
    EXPECT_EQ(editor.placement(), mark->clamped(at(3, -2), {1200, 800}));
}

TEST_F(PlacementEditorTest, ANewPhotoKeepsThePlacementOnItAndStartsAFreshHistory) {
    editor.change(at(0.95, 0.5));
    QSignalSpy undoFlag(&editor, &PlacementEditor::canUndoChanged);
    editor.setPhoto(mark, {400, 2000});
    EXPECT_FALSE(editor.canUndo());
    EXPECT_EQ(undoFlag.count(), 1);
    EXPECT_EQ(editor.placement(), mark->clamped(at(0.95, 0.5), {400, 2000}));
}

TEST_F(PlacementEditorTest, OnlyTheGridStepsAreRestored) {
    for (const double step : {2.5, 5.0, 10.0, 7.0, -1.0}) {
        settings.setGridStep(step);
        const PlacementEditor restored(settings, {});
        EXPECT_EQ(restored.gridStep(),
                  PlacementEditor::isGridStep(step) ? step : PlacementEditor::defaultGridStep)
            << step;
    }
}

} // namespace
} // namespace orvane::test
