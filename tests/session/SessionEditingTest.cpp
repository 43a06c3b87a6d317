#include "SessionFixture.h"

#include "support/PhotoFixtures.h"

namespace orvane::test {
namespace {

using Phase = Session::Phase;

// A run at its first photo (1200 by 800, grey 128).
class EditingTest : public SessionTest {
protected:
    std::unique_ptr<Session> session;

    void SetUp() override {
        makeTrip({"a.jpg", "b.jpg"});
        session = makeSession();
        session->start();
        ASSERT_EQ(session->phase(), Phase::review);
    }
    void TearDown() override {
        session->queue().waitUntilIdle();
        SessionTest::TearDown();
    }

    void place(double x, double y) {
        Placement p = session->editor().placement();
        p.centerX = x;
        p.centerY = y;
        session->editor().apply(p, false);
    }
    std::size_t undoSteps() const { return session->editor().undoStack().size(); }
};

TEST_F(EditingTest, UndoAndRedoReachTheHistoryDuringTheReviewOnly) {
    place(0.3, 0.4);
    session->editor().pushUndo();
    place(0.6, 0.5);
    session->undo();
    EXPECT_EQ(session->editor().placement().centerX, 0.3);
    session->redo();
    EXPECT_EQ(session->editor().placement().centerX, 0.6);

    session->jump(1);
    session->editor().pushUndo();
    session->skip();
    ASSERT_EQ(session->phase(), Phase::done);
    const Placement before = session->editor().placement();
    session->undo();
    session->redo();
    EXPECT_EQ(session->editor().placement(), before);
    EXPECT_EQ(undoSteps(), 1u);
}

// Back to a stamped photo finds the placement its copy was made with and the history that led
// there; a photo not stamped yet gets the placement carried on to it.
TEST_F(SessionTest, GoingBackShowsThePlacementAPhotoWasStampedWithAndItsHistory) {
    makeTrip({"a.jpg", "b.jpg", "c.jpg"});
    const auto session = makeSession();
    session->start();
    PlacementEditor& editor = session->editor();
    const double first = editor.placement().sizePercent;
    const auto size = [&] { return editor.placement().sizePercent; };
    const auto stampAt = [&](double percent) {
        session->queue().waitUntilIdle();
        Placement p = editor.placement();
        p.sizePercent = percent;
        editor.change(p);
        session->stampAndAdvance();
    };
    stampAt(30);           // a
    stampAt(47);           // b
    EXPECT_EQ(size(), 47); // carried on to c
    EXPECT_FALSE(editor.canUndo());

    session->back(); // b
    for (const bool arrived : {false, true}) {
        SCOPED_TRACE(arrived ? "its size arrived" : "its size not read yet");
        EXPECT_EQ(size(), 47);
        ASSERT_EQ(editor.undoStack().size(), 1u);
        EXPECT_EQ(editor.undoStack().back().sizePercent, 30);
        session->queue().waitUntilIdle();
    }
    session->back(); // a
    EXPECT_EQ(size(), 30);
    ASSERT_EQ(editor.undoStack().size(), 1u);
    session->undo();
    EXPECT_EQ(size(), first);
    session->redo();
    EXPECT_EQ(size(), 30);

    // Stamped again from there; b still shows its own, and c, never stamped, gets b's.
    stampAt(35); // a
    EXPECT_EQ(size(), 47);
    EXPECT_EQ(editor.undoStack().size(), 1u);
    session->queue().waitUntilIdle();
    session->skip(); // b
    EXPECT_EQ(size(), 47);
    EXPECT_FALSE(editor.canUndo());
    session->jump(0);
    EXPECT_EQ(size(), 35);
    ASSERT_EQ(editor.undoStack().size(), 2u);
    EXPECT_EQ(editor.undoStack().back().sizePercent, 30);
    session->queue().waitUntilIdle();
}

// A photo's size is read after it is shown: the placement carried on to it is fitted to the
// photo once its size arrives, and an edit made meanwhile is kept.
TEST_F(SessionTest, ThePlacementIsFittedToThePhotoWhenItsSizeArrives) {
    const auto trip = makeTrip({"a.jpg", "b.jpg", "c.jpg"});
    writeGreyPhoto(trip / "c.jpg", 200, 600); // tall, unlike a
    originals[trip / "c.jpg"] = readFile(trip / "c.jpg");
    const auto session = makeSession();
    session->start();
    session->queue().waitUntilIdle();
    PlacementEditor& editor = session->editor();
    Placement wide = editor.placement();
    wide.sizePercent = 60;
    wide.centerX = 0.75;
    wide.centerY = 0.5;
    editor.change(wide);
    ASSERT_EQ(editor.placement(), wide); // fits the landscape photo

    session->jump(2); // a jump: nothing was read ahead of it
    ASSERT_EQ(session->queue().photoSize(), Size{});
    EXPECT_EQ(editor.placement(), wide);
    editor.pushUndo(); // an edit while the photo is read
    session->queue().waitUntilIdle();
    ASSERT_EQ(session->queue().photoSize(), (Size{200, 600}));
    EXPECT_EQ(editor.placement(), session->markFacts()->clamped(wide, {200, 600}));
    EXPECT_NE(editor.placement(), wide);
    EXPECT_EQ(editor.undoStack().size(), 1u);
}

TEST_F(SessionTest, AMarkThatCannotBeRecolouredResolvesToWhite) {
    makeTrip({"a.jpg"});
    writeMark(dir / "mark.svg", false);
    const auto session = makeSession();
    session->start();
    EXPECT_EQ(session->editor().placement().color, MarkColor::automatic);
    EXPECT_EQ(session->resolvedColor(), MarkColor::white);
    session->queue().waitUntilIdle();
}

TEST_F(SessionTest, AutoColourContrastsWithThePreviewUnderTheMark) {
    const auto trip = makeTrip({});
    writeGreyPhoto(trip / "a.png", 1200, 800, 127); // luminance just under a half
    writeGreyPhoto(trip / "b.png", 1200, 800, 131); // just over
    const auto session = makeSession();
    session->start();
    EXPECT_EQ(session->resolvedColor(), MarkColor::white); // no preview yet
    session->queue().waitUntilIdle();
    EXPECT_EQ(session->resolvedColor(), MarkColor::white);
    session->load(1);
    session->queue().waitUntilIdle();
    EXPECT_EQ(session->resolvedColor(), MarkColor::black);

    // The same preview sampled under another part of the photo.
    writePhoto(solid(600, 800, {0, 0, 0})
                   .join(solid(600, 800, {255, 255, 255}), VIPS_DIRECTION_HORIZONTAL),
               trip / "c.png", {.format = PhotoFormat::png});
    session->reset();
    session->start();
    session->jump(2);
    session->queue().waitUntilIdle();
    Placement moved = session->editor().placement();
    for (const auto& [x, expected] :
         {std::pair{0.2, MarkColor::white}, {0.8, MarkColor::black}, {0.2, MarkColor::white}}) {
        moved.centerX = x;
        session->editor().apply(moved, true);
        EXPECT_EQ(session->resolvedColor(), expected) << x;
    }

    Placement chosen = session->editor().placement();
    chosen.color = MarkColor::invert;
    session->editor().apply(chosen, true);
    EXPECT_EQ(session->resolvedColor(), MarkColor::invert);
}

} // namespace
} // namespace orvane::test
