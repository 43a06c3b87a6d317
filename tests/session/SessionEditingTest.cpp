#include "SessionFixture.h"

#include "engine/PlacementGeometry.h"
#include "support/PhotoFixtures.h"

namespace orvane::test {
namespace {

using Phase = Session::Phase;
using SnapMode = Session::SnapMode;

// A run at its first photo (1200 by 800, grey 128) with the stage showing it 600 by 400.
class EditingTest : public SessionTest {
protected:
    std::unique_ptr<Session> session;

    void SetUp() override {
        makeTrip({"a.jpg", "b.jpg"});
        session = makeSession();
        session->start();
        ASSERT_EQ(session->phase(), Phase::review);
        session->setDisplayedPhotoRect({10, 10, 600, 400});
    }
    void TearDown() override {
        session->waitUntilIdle();
        SessionTest::TearDown();
    }

    void place(double x, double y) {
        Placement p = session->placement();
        p.centerX = x;
        p.centerY = y;
        session->apply(p, false);
    }
    std::size_t undoSteps() const { return session->undoStack().size(); }
};

TEST_F(EditingTest, ApplySnapsClampsPublishesAndSaves) {
    Placement wild = session->placement();
    wild.centerX = 1.4;
    wild.sizePercent = 150;
    wild.opacity = 1.3;
    session->apply(wild, true);
    const Placement expected = session->mark()->clamped(wild, {1200, 800});
    EXPECT_EQ(session->placement(), expected);
    EXPECT_EQ(Placement::fromJson(stored("placement").toByteArray().toStdString()), expected);
    EXPECT_TRUE(session->undoStack().empty()); // apply never records history itself

    // A value that cannot be stored leaves the saved placement as it was.
    session = makeSession(); // no run, so no clamping
    Placement broken;
    broken.opacity = std::nan("");
    session->apply(broken, true);
    EXPECT_EQ(Placement::fromJson(stored("placement").toByteArray().toStdString()), expected);
}

TEST_F(EditingTest, UndoHistoryIsLimitedAndASnapshotForgetsRedo) {
    for (int i = 0; i < 201; ++i) {
        place(0.3 + i * 0.001, 0.5);
        session->pushUndo();
    }
    EXPECT_EQ(undoSteps(), 200u);
    EXPECT_DOUBLE_EQ(session->undoStack().front().centerX, 0.301); // the first is gone

    session->undo();
    EXPECT_TRUE(session->canRedo());
    session->pushUndo();
    EXPECT_FALSE(session->canRedo());
    EXPECT_TRUE(session->redoStack().empty());
}

TEST_F(EditingTest, UndoAndRedoWalkTheHistoryAndResnap) {
    place(0.3, 0.4);
    session->pushUndo();
    place(0.6, 0.5);
    session->undo();
    EXPECT_EQ(session->placement().centerX, 0.3);
    EXPECT_TRUE(session->canRedo());
    session->redo();
    EXPECT_EQ(session->placement().centerX, 0.6);
    EXPECT_FALSE(session->canRedo());
    EXPECT_TRUE(session->canUndo());

    // A placement recorded in free mode comes back snapped to the grid.
    place(0.33, 0.41);
    session->pushUndo();
    session->setSnap(SnapMode::grid);
    session->undo();
    session->undo();
    const Placement onGrid = session->mark()->clamped(
        session->mark()->snapped(Placement{0.33, 0.41, session->placement().opacity,
                                           session->placement().sizePercent,
                                           session->placement().color},
                                 {1200, 800}, 0.05),
        {1200, 800});
    EXPECT_EQ(session->placement(), onGrid);

    // Outside review, neither does anything.
    session->jump(1);
    session->pushUndo();
    session->skip();
    ASSERT_EQ(session->phase(), Phase::done);
    const Placement before = session->placement();
    session->undo();
    session->redo();
    EXPECT_EQ(session->placement(), before);
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(EditingTest, AGestureIsOneUndoStep) {
    const Placement before = session->placement();
    session->beginGesture();
    session->beginGesture(); // already active: no second snapshot
    place(0.3, 0.3);
    session->cycleColor(); // during a drag the colour changes without a step of its own
    place(0.4, 0.3);
    session->endGesture();
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(session->placement().color, MarkColor::white);
    session->undo();
    EXPECT_EQ(session->placement(), before);
}

TEST_F(EditingTest, ChangingTheSnapModeAndGridStep) {
    place(0.53, 0.92);
    session->setSnap(SnapMode::center);
    EXPECT_EQ(session->placement().centerX, 0.5);
    EXPECT_EQ(session->placement().centerY, 0.92);
    EXPECT_EQ(undoSteps(), 1u);
    session->setSnap(SnapMode::center); // unchanged: nothing
    EXPECT_EQ(undoSteps(), 1u);

    session->setSnap(SnapMode::grid);
    EXPECT_EQ(undoSteps(), 2u);
    const Placement snapped = session->placement();
    session->setSnap(SnapMode::free); // moves nothing, records nothing
    EXPECT_EQ(session->placement(), snapped);
    EXPECT_EQ(undoSteps(), 2u);
    EXPECT_EQ(stored("snapMode").toString(), "free");

    place(0.33, 0.41);
    session->setGridStep(10); // free mode: stored only
    EXPECT_EQ(session->gridStep(), 10.0);
    EXPECT_EQ(stored("gridStep").toDouble(), 10.0);
    EXPECT_EQ(session->placement().centerX, 0.33);
    EXPECT_EQ(undoSteps(), 2u);

    session->setSnap(SnapMode::grid);
    session->setGridStep(2.5); // grid mode: the mark moves onto the finer grid, one step
    EXPECT_EQ(undoSteps(), 4u);
}

TEST_F(EditingTest, RapidNudgesMergeIntoOneUndoStep) {
    place(0.5, 0.5);
    session->nudge(1, 0);
    clock->advance(0.3);
    session->nudge(1, 0);
    clock->advance(0.3);
    session->nudge(0, -10);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_NEAR(session->placement().centerX, 0.5 + 2.0 / 600, 1e-12);
    EXPECT_NEAR(session->placement().centerY, 0.5 - 10.0 / 400, 1e-12);
    clock->advance(1.5);
    session->nudge(-1, 0);
    EXPECT_EQ(undoSteps(), 2u);
    session->undo();
    session->undo();
    EXPECT_EQ(session->placement().centerX, 0.5);
}

TEST_F(EditingTest, ANudgeWithoutAPhotoOnScreenDoesNothing) {
    place(0.5, 0.5);
    session->setDisplayedPhotoRect({});
    session->nudge(1, 0);
    EXPECT_EQ(session->placement().centerX, 0.5);
    EXPECT_EQ(undoSteps(), 0u);
    // ...not even remembering when: the next nudge 0.3 s later is a step of its own.
    session->setDisplayedPhotoRect({0, 0, 600, 400});
    clock->advance(0.3);
    session->nudge(1, 0);
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(EditingTest, NudgesByMode) {
    const auto moved = [&](SnapMode mode, double dx) {
        session->setSnap(mode);
        place(0.5, 0.5);
        clock->advance(2);
        session->nudge(dx, 0);
        return session->placement().centerX;
    };
    const Placement start = session->placement();
    Placement cell = start;
    cell.centerX = 0.55;
    cell.centerY = 0.5;
    const double oneCell =
        session->mark()
            ->clamped(session->mark()->snapped(cell, {1200, 800}, 0.05), {1200, 800})
            .centerX;
    EXPECT_EQ(moved(SnapMode::grid, 10), oneCell); // one cell, however large the step
    EXPECT_EQ(moved(SnapMode::grid, 1), oneCell);
    EXPECT_NEAR(moved(SnapMode::center, 1), 0.5 + 1.0 / 600, 1e-12); // not pulled back
    EXPECT_NEAR(moved(SnapMode::free, 10), 0.5 + 10.0 / 600, 1e-12);
}

TEST_F(EditingTest, CyclingTheColour) {
    const MarkColor expected[] = {MarkColor::white, MarkColor::black, MarkColor::invert,
                                  MarkColor::automatic};
    for (MarkColor color : expected) {
        session->cycleColor();
        EXPECT_EQ(session->placement().color, color);
    }
    EXPECT_EQ(undoSteps(), 4u);
}

TEST_F(SessionTest, AMarkThatCannotBeRecolouredKeepsItsColours) {
    makeTrip({"a.jpg"});
    writeMark(dir / "mark.svg", false);
    const auto session = makeSession();
    session->start();
    const Placement before = session->placement();
    session->cycleColor();
    EXPECT_EQ(session->placement(), before);
    EXPECT_FALSE(session->canUndo());
    EXPECT_EQ(session->resolvedColor(), MarkColor::white);
    session->waitUntilIdle();
}

TEST_F(SessionTest, AutoColourContrastsWithThePreviewUnderTheMark) {
    const auto trip = makeTrip({});
    writeGreyPhoto(trip / "a.png", 1200, 800, 127); // luminance just under a half
    writeGreyPhoto(trip / "b.png", 1200, 800, 131); // just over
    const auto session = makeSession();
    session->start();
    EXPECT_EQ(session->resolvedColor(), MarkColor::white); // no preview yet
    session->waitUntilIdle();
    EXPECT_EQ(session->resolvedColor(), MarkColor::white);
    session->load(1);
    session->waitUntilIdle();
    EXPECT_EQ(session->resolvedColor(), MarkColor::black);

    // The same preview sampled under another part of the photo.
    writePhoto(solid(600, 800, {0, 0, 0})
                   .join(solid(600, 800, {255, 255, 255}), VIPS_DIRECTION_HORIZONTAL),
               trip / "c.png", {.format = PhotoFormat::png});
    session->reset();
    session->start();
    session->jump(2);
    session->waitUntilIdle();
    Placement moved = session->placement();
    for (const auto& [x, expected] :
         {std::pair{0.2, MarkColor::white}, {0.8, MarkColor::black}, {0.2, MarkColor::white}}) {
        moved.centerX = x;
        session->apply(moved, true);
        EXPECT_EQ(session->resolvedColor(), expected) << x;
    }

    Placement chosen = session->placement();
    chosen.color = MarkColor::invert;
    session->apply(chosen, true);
    EXPECT_EQ(session->resolvedColor(), MarkColor::invert);
}

} // namespace
} // namespace orvane::test
