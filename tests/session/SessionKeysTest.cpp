/*
 * Drives the session's key handling from a three-photo run that starts at the middle photo. A
 * table of presses checks, on a fresh session for each, that wouldHandle and handle agree on which
 * keys are taken, and what each one changes. Further cases pin down the stepping rules for
 * opacity, size and snap, which keys the done phase, the help card and setup let through, and the
 * installed key monitor, which claims review keys before menu shortcuts but leaves them to a
 * focused control that claims them first.
 */
#include "SessionFixture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <functional>

namespace orvane::test {
namespace {

using Phase = Session::Phase;
using SnapMode = PlacementEditor::SnapMode;

// Short names for the modifiers, so each case reads the way the key is named.
constexpr auto none = Qt::NoModifier;
constexpr auto shift = Qt::ShiftModifier;
constexpr auto command = Qt::ControlModifier; // Command on macOS
constexpr auto option = Qt::AltModifier;
constexpr auto control = Qt::MetaModifier; // Control on macOS

// Text defaults to empty, as for the arrow keys; only the held-Return case sets the fourth field
// of KeyPress.
KeyPress key(int code, Qt::KeyboardModifiers modifiers = none, QString text = {}) {
    return {code, modifiers, text};
}

// A three-photo run at the middle photo, on the stage 600 by 400, help closed.
class KeysTest : public SessionTest {
protected:
    // Replaced by fresh() for each table case, so it always holds the session under test.
    std::unique_ptr<Session> session;

    void SetUp() override {
        makeTrip({"a.jpg", "b.jpg", "c.jpg"});
        fresh();
    }
    // A new session in the same place, with nothing left from the last one's settings.
    void fresh() {
        // Destroyed first so that only one session is on the settings file at any time.
        session.reset();
        auto settings = store();
        // Both keys are removed so that each new session starts with the default snap mode and
        // placement, not ones stored by an earlier case.
        settings->remove("snapMode");
        settings->remove("placement");
        settings.reset();
        session = makeSession();
        // With the help card showing, every key passes, so each case would see nothing handled.
        session->setShowHelp(false);
        session->start();
        // The middle photo leaves room both to go back to index 0 and to skip to index 2. Waiting
        // until idle puts its preview on the stage, which Return needs before it stamps.
        session->load(1);
        session->queue().waitUntilIdle();
        // Sets the pixel scale for nudges. One arrow step is 1/600 of the width and 1/400 of the
        // height, as the table's expectations show.
        session->editor().setDisplayedPhotoRect({0, 0, 600, 400});
        Placement p = session->editor().placement();
        p.centerX = 0.5;
        p.centerY = 0.5;
        // Applied with false; the cases that check canUndo show that this leaves no undo step.
        session->editor().apply(p, false);
    }
    void TearDown() override {
        // Lets pending writes finish before TearDown compares the original photos.
        session->queue().waitUntilIdle();
        SessionTest::TearDown();
    }
};

TEST_F(KeysTest, ReviewKeyTable) {
    // consumed is the answer expected from both wouldHandle and handle, and check then reads the
    // state the press left.
    const struct {
        const char* name;
        KeyPress press;
        bool consumed;
        std::function<void(const Session&)> check;
    } cases[] = {
        {"left", key(Qt::Key_Left), true,
         [](const Session& s) {
             // A one-pixel nudge: 0.5 - 1/600 ≈ 0.49833.
             EXPECT_NEAR(s.editor().placement().centerX, 0.5 - 1.0 / 600, 1e-12);
         }},
        {"option-left nudges too", key(Qt::Key_Left, option), true,
         [](const Session& s) {
             EXPECT_NEAR(s.editor().placement().centerX, 0.5 - 1.0 / 600, 1e-12);
         }},
        {"shift-right", key(Qt::Key_Right, shift), true,
         [](const Session& s) {
             // Shift moves ten pixels: 0.5 + 10/600 ≈ 0.51667.
             EXPECT_NEAR(s.editor().placement().centerX, 0.5 + 10.0 / 600, 1e-12);
         }},
        {"down moves down", key(Qt::Key_Down), true,
         [](const Session& s) {
             EXPECT_NEAR(s.editor().placement().centerY, 0.5 + 1.0 / 400, 1e-12);
         }},
        {"up moves up", key(Qt::Key_Up, shift), true,
         [](const Session& s) {
             // Shift moves ten pixels up: 0.5 - 10/400 = 0.475.
             EXPECT_NEAR(s.editor().placement().centerY, 0.5 - 10.0 / 400, 1e-12);
         }},
        {"command-up passes", key(Qt::Key_Up, command), false,
         [](const Session& s) { EXPECT_EQ(s.editor().placement().centerY, 0.5); }},
        {"command-left goes back", key(Qt::Key_Left, command), true,
         [](const Session& s) { EXPECT_EQ(s.queue().index(), 0); }},
        {"command-right skips", key(Qt::Key_Right, command), true,
         [](const Session& s) {
             EXPECT_EQ(s.queue().index(), 2);
             // Skipping gives only b a status, so statuses holds one entry.
             EXPECT_EQ(s.queue().statuses().size(), 1);
         }},
        {"return stamps", returnKey(), true,
         [](const Session& s) {
             EXPECT_EQ(s.queue().index(), 2);
             // Checked before the writer runs, so b's copy is still counted as pending.
             EXPECT_EQ(s.queue().pendingWrites(), 1);
         }},
        {"keypad enter stamps", key(Qt::Key_Enter, Qt::KeypadModifier, "\r"), true,
         [](const Session& s) { EXPECT_EQ(s.queue().pendingWrites(), 1); }},
        {"a held return is taken and stamps nothing",
         {Qt::Key_Return, none, "\r", true},
         true,
         [](const Session& s) {
             // Taken so that nothing else acts on it, yet it neither stamps nor moves.
             EXPECT_EQ(s.queue().index(), 1);
             EXPECT_EQ(s.queue().pendingWrites(), 0);
         }},
        {"shift-return passes", key(Qt::Key_Return, shift, "\r"), false,
         [](const Session& s) { EXPECT_EQ(s.queue().pendingWrites(), 0); }},
        {"command-return passes", key(Qt::Key_Return, command, "\r"), false,
         [](const Session& s) { EXPECT_EQ(s.queue().pendingWrites(), 0); }},
        {"option-return passes", key(Qt::Key_Return, option, "\r"), false,
         [](const Session& s) { EXPECT_EQ(s.queue().index(), 1); }},
        {"] raises opacity", key(Qt::Key_BracketRight, none, "]"), true,
         [](const Session& s) { EXPECT_EQ(s.editor().placement().opacity, 0.75); }},
        {"[ lowers opacity", key(Qt::Key_BracketLeft, none, "["), true,
         [](const Session& s) { EXPECT_EQ(s.editor().placement().opacity, 0.65); }},
        {"shift-[ is another character", key(Qt::Key_BraceLeft, shift, "{"), false,
         [](const Session& s) { EXPECT_EQ(s.editor().placement().opacity, 0.7); }},
        {"- shrinks", key(Qt::Key_Minus, none, "-"), true,
         [](const Session& s) { EXPECT_EQ(s.editor().placement().sizePercent, 21); }},
        {"= grows", key(Qt::Key_Equal, none, "="), true,
         [](const Session& s) { EXPECT_EQ(s.editor().placement().sizePercent, 23); }},
        {"keypad + grows", key(Qt::Key_Plus, Qt::KeypadModifier, "+"), true,
         [](const Session& s) { EXPECT_EQ(s.editor().placement().sizePercent, 23); }},
        {"shift-= (+) grows ten", key(Qt::Key_Plus, shift, "+"), true,
         [](const Session& s) { EXPECT_EQ(s.editor().placement().sizePercent, 32); }},
        {"shift-- (_) shrinks ten", key(Qt::Key_Underscore, shift, "_"), true,
         [](const Session& s) { EXPECT_EQ(s.editor().placement().sizePercent, 12); }},
        {"command-- passes", key(Qt::Key_Minus, command, "-"), false,
         [](const Session& s) { EXPECT_EQ(s.editor().placement().sizePercent, 22); }},
        {"c cycles the colour", key(Qt::Key_C, none, "c"), true,
         [](const Session& s) { EXPECT_EQ(s.editor().placement().color, MarkColor::white); }},
        {"shift-c too", key(Qt::Key_C, shift, "C"), true,
         [](const Session& s) { EXPECT_EQ(s.editor().placement().color, MarkColor::white); }},
        {"control-c with a control code", key(Qt::Key_C, control, "\x03"), true,
         [](const Session& s) { EXPECT_EQ(s.editor().placement().color, MarkColor::white); }},
        {"command-c passes", key(Qt::Key_C, command, "\x03"), false,
         [](const Session& s) { EXPECT_EQ(s.editor().placement().color, MarkColor::automatic); }},
        {"g snaps to the grid", key(Qt::Key_G, none, "g"), true,
         [](const Session& s) { EXPECT_EQ(s.editor().snapMode(), SnapMode::grid); }},
        {"command-z is the Edit menu's", key(Qt::Key_Z, command, "\x1a"), false,
         [](const Session& s) { EXPECT_EQ(s.editor().placement().centerX, 0.5); }},
        {"command-shift-z too", key(Qt::Key_Z, command | shift, "\x1a"), false,
         [](const Session& s) { EXPECT_EQ(s.editor().placement().centerX, 0.5); }},
        {"another letter passes", key(Qt::Key_X, none, "x"), false,
         [](const Session& s) { EXPECT_FALSE(s.editor().canUndo()); }},
        {"another command passes", key(Qt::Key_S, command, "\x13"), false,
         [](const Session& s) { EXPECT_FALSE(s.editor().canUndo()); }},
    };
    // Every case starts on a fresh session, so no case sees another's edits, history or stamps.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // The manual clock never moves by itself; each press comes 5 s after the setup on it.
        clock->advance(5);
        // wouldHandle must predict handle's answer for the same press.
        EXPECT_EQ(session->wouldHandle(c.press), c.consumed);
        EXPECT_EQ(session->handle(c.press), c.consumed);
        // The check runs before waiting, so it sees the state right after the press, such as a
        // write still pending.
        c.check(*session);
        session->queue().waitUntilIdle();
    }
}

// A photo whose preview is still being decoded has not been seen: Return waits for it.
TEST_F(KeysTest, ReturnStampsOnlyAPhotoOnTheStage) {
    // Going back reaches a photo that was not decoded ahead, so its preview is still loading.
    session->load(0); // back, past what was decoded ahead
    ASSERT_EQ(session->queue().previewState(), ReviewQueue::PreviewState::loading);
    EXPECT_TRUE(session->wouldHandle(returnKey()));
    // The press is taken, but with the preview still loading it neither stamps nor advances.
    EXPECT_TRUE(session->handle(returnKey()));
    EXPECT_EQ(session->queue().index(), 0);
    EXPECT_EQ(session->queue().pendingWrites(), 0);

    // Once the preview is shown, the same key stamps a and moves on to b.
    waitForStage(session->queue());
    EXPECT_TRUE(session->handle(returnKey()));
    EXPECT_EQ(session->queue().index(), 1);
    EXPECT_EQ(session->queue().pendingWrites(), 1);
}

TEST_F(KeysTest, OpacityStepsInWholeHundredthsWithAStepEach) {
    const KeyPress up = key(Qt::Key_BracketRight, none, "]");
    // Each press adds 0.05 from the fresh 0.7, giving 0.75, 0.80 and 0.85, and each one pushes one
    // undo step.
    for (double expected : {0.75, 0.8, 0.85}) {
        session->handle(up);
        EXPECT_EQ(session->editor().placement().opacity, expected);
    }
    EXPECT_EQ(session->editor().undoStack().size(), 3u);

    Placement opaque = session->editor().placement();
    opaque.opacity = 1;
    // Applied with false, which adds no step, so the stack is still 3 before the next press.
    session->editor().apply(opaque, false);
    // At full opacity the press holds the value at 1.0, yet it still pushes a step, making 4.
    session->handle(up);
    EXPECT_EQ(session->editor().placement().opacity, 1.0);
    EXPECT_EQ(session->editor().undoStack().size(), 4u);

    // Thirty steps of 0.05 down from 1.0 would reach -0.5; the value stops at 0.
    for (int i = 0; i < 30; ++i) {
        session->handle(key(Qt::Key_BracketLeft, none, "["));
    }
    EXPECT_EQ(session->editor().placement().opacity, 0.0);
}

TEST_F(KeysTest, SizeStepsInWholePercentsWithAStepEach) {
    Placement p = session->editor().placement();
    // A size between whole percents, chosen to show that a step lands on the next whole percent:
    // 21, not 21.4.
    p.sizePercent = 20.4;
    session->editor().apply(p, false);
    const KeyPress larger = key(Qt::Key_Equal, none, "=");
    for (double expected : {21.0, 22.0, 23.0}) {
        EXPECT_TRUE(session->handle(larger));
        EXPECT_EQ(session->editor().placement().sizePercent, expected);
    }
    EXPECT_EQ(session->editor().undoStack().size(), 3u);
    // Each undo takes back one press: 23 goes to 22, and two more undos restore the exact 20.4.
    session->undo();
    EXPECT_EQ(session->editor().placement().sizePercent, 22);
    session->undo();
    session->undo();
    EXPECT_EQ(session->editor().placement().sizePercent, 20.4);

    // Held within the placement's bounds.
    for (int i = 0; i < 5; ++i) {
        // Five ten-percent shrinks from 20.4 would go below zero; the size stops at 2.
        session->handle(key(Qt::Key_Underscore, shift, "_"));
    }
    EXPECT_EQ(session->editor().placement().sizePercent, 2);
}

TEST_F(KeysTest, GCyclesTheSnapModes) {
    const KeyPress g = key(Qt::Key_G, none, "g");
    const struct {
        SnapMode mode;
        std::size_t steps;
    } expected[] = {{SnapMode::grid, 1}, {SnapMode::center, 2}, {SnapMode::free, 2}};
    for (const auto& e : expected) {
        EXPECT_TRUE(session->handle(g));
        EXPECT_EQ(session->editor().snapMode(), e.mode);
        EXPECT_EQ(session->editor().undoStack().size(), e.steps);
    }
}

TEST_F(KeysTest, ShiftArrowIsOneCellInGridMode) {
    // In grid mode, shift-arrow moves by one grid cell, not by ten pixels.
    session->editor().setSnap(SnapMode::grid);
    const Placement start = session->editor().placement();
    session->handle(key(Qt::Key_Left, shift));
    const double afterShift = session->editor().placement().centerX;
    // Back to the starting placement, so the plain arrow starts from the same spot.
    session->editor().apply(start, false);
    clock->advance(2);
    session->handle(key(Qt::Key_Left));
    // In grid mode a plain arrow lands where shift-arrow did, one cell to the left.
    EXPECT_EQ(session->editor().placement().centerX, afterShift);
    EXPECT_LT(afterShift, start.centerX);
}

TEST_F(KeysTest, DoneScreenKeys) {
    // Skipping the last photo ends the review and enters the done phase.
    session->jump(2);
    session->skip();
    ASSERT_EQ(session->phase(), Phase::done);
    // In done, plain arrows, Return, undo and the editing keys all pass, and the phase stays
    // unchanged.
    for (const KeyPress& passed :
         {key(Qt::Key_Left), key(Qt::Key_Right, command), key(Qt::Key_Right), key(Qt::Key_Up),
          returnKey(), key(Qt::Key_Z, command, "\x1a"), key(Qt::Key_BracketRight, none, "]"),
          key(Qt::Key_C, none, "c")}) {
        EXPECT_FALSE(session->handle(passed)) << passed.key;
        EXPECT_EQ(session->phase(), Phase::done);
    }
    // Command-left leaves done for the review, at the last photo, index 2.
    EXPECT_TRUE(session->handle(key(Qt::Key_Left, command)));
    EXPECT_EQ(session->phase(), Phase::review);
    EXPECT_EQ(session->queue().index(), 2);
    EXPECT_TRUE(session->handle(key(Qt::Key_Right, command))); // skips the last photo
    EXPECT_EQ(session->phase(), Phase::done);
}

TEST_F(KeysTest, SetupAndTheHelpCardGetEveryKey) {
    const KeyPress keys[] = {
        returnKey(),       key(Qt::Key_Left),         key(Qt::Key_Left, command),
        key(Qt::Key_Down), key(Qt::Key_C, none, "c"), key(Qt::Key_Z, command, "\x1a")};
    // While the help card shows, every key passes, so Return writes nothing.
    session->setShowHelp(true);
    for (const KeyPress& press : keys) {
        EXPECT_FALSE(session->handle(press)) << press.key;
    }
    EXPECT_EQ(session->queue().pendingWrites(), 0);
    session->setShowHelp(false);
    // After reset every key passes as well.
    session->reset();
    for (const KeyPress& press : keys) {
        EXPECT_FALSE(session->handle(press)) << press.key;
    }
}

TEST_F(KeysTest, TheMonitorClaimsReviewKeysBeforeMenuShortcuts) {
    // Installing twice must still filter each event once; the single opacity step below checks
    // this.
    session->installKeyMonitor();
    session->installKeyMonitor(); // once only
    QObject target;
    const auto send = [&](QEvent::Type type, int code, Qt::KeyboardModifiers modifiers,
                          const QString& text) {
        QKeyEvent event(type, code, modifiers, text);
        // Ignored first, so isAccepted then reports only what the filter did.
        event.ignore();
        const bool filtered = QCoreApplication::sendEvent(&target, &event);
        return std::pair{filtered, event.isAccepted()};
    };

    // A review key is the session's: any shortcut is overridden, the press consumed. Ctrl+Z is
    // left to the Edit menu in every phase.
    EXPECT_EQ(send(QEvent::ShortcutOverride, Qt::Key_Left, command, ""), std::pair(true, true));
    // Neither filtered nor accepted, so the Edit menu's shortcut still fires.
    EXPECT_EQ(send(QEvent::ShortcutOverride, Qt::Key_Z, command, "\x1a"), std::pair(false, false));
    // A review key's press is taken by the filter, and sendEvent returns true.
    EXPECT_TRUE(send(QEvent::KeyPress, Qt::Key_BracketRight, none, "]").first);
    EXPECT_EQ(session->editor().placement().opacity, 0.75); // one step, not one per filter
    // A key the review does not use passes through to the target.
    EXPECT_FALSE(send(QEvent::KeyPress, Qt::Key_X, none, "x").first);
    // A held Return arrives as repeats: taken, and nothing stamped.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, none, "\r", true);
    // The held Return is taken but stamps nothing, so the run stays at b.
    EXPECT_TRUE(QCoreApplication::sendEvent(&target, &held));
    EXPECT_EQ(session->queue().pendingWrites(), 0);
    EXPECT_EQ(session->queue().index(), 1);

    // A key the focused control claims before shortcuts is left to it.
    struct Field : QObject {
        // Stands in for a focused control. It claims every ShortcutOverride except ], and records
        // every KeyPress it receives.
        QList<int> pressed;
        bool event(QEvent* event) override {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (event->type() == QEvent::ShortcutOverride && key->key() != Qt::Key_BracketRight) {
                event->accept();
                return true;
            }
            if (event->type() == QEvent::KeyPress) {
                pressed << key->key();
                return true;
            }
            return QObject::event(event);
        }
    } field;
    const Placement before = session->editor().placement();
    // For each key the field claims, the monitor lets the override be accepted and leaves the
    // press to the field. The field records all four presses, and the placement and writes stay as
    // they were.
    for (const auto& [code, text] : {std::pair{Qt::Key_Return, "\r"}, std::pair{Qt::Key_Left, ""},
                                     std::pair{Qt::Key_Minus, "-"}, std::pair{Qt::Key_5, "5"}}) {
        QKeyEvent override(QEvent::ShortcutOverride, code, none, QString::fromLatin1(text));
        override.ignore();
        QCoreApplication::sendEvent(&field, &override);
        EXPECT_TRUE(override.isAccepted());
        QKeyEvent press(QEvent::KeyPress, code, none, QString::fromLatin1(text));
        QCoreApplication::sendEvent(&field, &press);
    }
    EXPECT_EQ(field.pressed, (QList<int>{Qt::Key_Return, Qt::Key_Left, Qt::Key_Minus, Qt::Key_5}));
    EXPECT_EQ(session->editor().placement(), before);
    EXPECT_EQ(session->queue().pendingWrites(), 0);
    // What it does not claim is still the review's.
    QKeyEvent raise(QEvent::KeyPress, Qt::Key_BracketRight, none, "]");
    // The field did not claim ], so the monitor takes the press. The field's list stays at four,
    // and opacity goes from 0.75 to 0.8.
    EXPECT_TRUE(QCoreApplication::sendEvent(&field, &raise));
    EXPECT_EQ(field.pressed.size(), 4);
    EXPECT_EQ(session->editor().placement().opacity, 0.8);

    // In the done phase it is left to the menu.
    session->jump(2);
    // Skipping the last photo enters done, where Ctrl+Z still belongs to the menu for both the
    // override and the press.
    session->skip();
    EXPECT_EQ(send(QEvent::ShortcutOverride, Qt::Key_Z, command, "\x1a"), std::pair(false, false));
    EXPECT_FALSE(send(QEvent::KeyPress, Qt::Key_Z, command, "\x1a").first);
}

} // namespace
} // namespace orvane::test
