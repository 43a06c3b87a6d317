/*
 * Tests how the control panel's number read-outs take typed values, and how focused controls keep
 * keys away from the review. KeyedPanelRun builds on PanelRun: it turns on the review's key
 * monitor, gives the editor a photo rectangle and activates the panel's window before any key is
 * sent. field() and shown() map each Readout to its NumberField and to the percent that field
 * shows. Each case builds a fresh run, so the undo stack size counts the entered values, and
 * expectNothingStamped shows that no key stamped the photo.
 */
#include "PanelRun.h"
#include "support/ReviewFixture.h"

#include "design/Button.h"
#include "design/Metrics.h"
#include "design/NumberField.h"
#include "design/SliderRow.h"
#include "engine/PlacementGeometry.h"
#include "screens/ControlPanel.h"
#include "screens/ReviewView.h"
#include "screens/Stage.h"
#include "screens/StageArea.h"
#include "session/Session.h"

#include <QApplication>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace orvane;
using namespace orvane::design;

using namespace orvane::test;

// ---- Typing into the read-outs, and the keys of focused controls

namespace {

// A panel run with the review's keys live, in an active window, so that keys reach the focused
// control, and a stage size, so that a nudge the keys let through would show.
struct KeyedPanelRun : PanelRun {
    // The key monitor is installed so that a key leaking out of a field would act on the
    // placement, which the tests then check did not happen.
    KeyedPanelRun() {
        session().installKeyMonitor();
        session().editor().setDisplayedPhotoRect({0, 0, 600, 400});
        QApplication::setActiveWindow(panel.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    }

    // Clicks into the field, types over its number and ends with `key`.
    void type(NumberField* field, const QString& text, Qt::Key key = Qt::Key_Return) {
        // Clicking the centre gives the field focus and selects its number, so that the typed text
        // replaces it.
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        EXPECT_TRUE(field->hasFocus());
        QTest::keyClicks(field, text);
        QTest::keyClick(field, key);
    }

    // Nothing stamped, nothing queued: still the first photo.
    void expectNothingStamped() {
        // A stamp would move the queue past the first photo or leave a write pending, so both must
        // stay at zero.
        EXPECT_EQ(session().queue().index(), 0);
        EXPECT_EQ(session().queue().pendingWrites(), 0);
    }
};

// The four read-outs and the placement's number each shows, in its unit.
enum class Readout { size, opacity, x, y };

// The y case breaks to the shared return, so every enumerator yields a field without a default
// branch.
NumberField* field(const ControlPanel& panel, Readout readout) {
    switch (readout) {
    case Readout::size:
        return panel.sizeRow()->chip();
    case Readout::opacity:
        return panel.opacityRow()->chip();
    case Readout::x:
        return panel.xChip();
    case Readout::y:
        break;
    }
    return panel.yChip();
}

// Converts the placement's fractions to the percents the fields show: opacity 0.4 shows as 40 and
// centerX 0.5 as 50, while sizePercent is already a percent.
double shown(const Placement& p, Readout readout) {
    switch (readout) {
    case Readout::size:
        return p.sizePercent;
    case Readout::opacity:
        return p.opacity * 100;
    case Readout::x:
        return p.centerX * 100;
    case Readout::y:
        break;
    }
    return p.centerY * 100;
}

} // namespace

// Each case starts from centre 0.5 and size 10. The y row types "40,5" and expects 40.5, so a
// comma is taken as the decimal point.
TEST(ControlPanel, ATypedValueIsEnteredByReturnAsOneStepAndStampsNothing) {
    const struct {
        Readout readout;
        const char* typed;
        double entered;
    } cases[] = {
        {Readout::size, "35", 35},
        {Readout::opacity, "50", 50},
        {Readout::x, "30", 30},
        {Readout::y, "40,5", 40.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        KeyedPanelRun r;
        r.place([](Placement& p) {
            p.centerX = 0.5;
            p.centerY = 0.5;
            p.sizePercent = 10;
        });
        const Placement before = r.session().editor().placement();
        NumberField* typedInto = field(*r.panel, c.readout);
        r.type(typedInto, QString::fromLatin1(c.typed));
        r.expectNothingStamped();
        EXPECT_DOUBLE_EQ(shown(r.session().editor().placement(), c.readout), c.entered);
        // Exactly one step after typing, so place() left the stack empty and Return added one
        // entry.
        EXPECT_EQ(r.session().editor().undoStack().size(), 1u);
        // The field keeps the keyboard and shows the placement's number, selected for the next.
        EXPECT_TRUE(typedInto->hasFocus());
        EXPECT_FALSE(typedInto->isTyping());
        EXPECT_TRUE(typedInto->isAllSelected());
        // One undo through the panel's button must bring back the whole placement as it was.
        r.panel->undoButton()->click();
        EXPECT_EQ(r.session().editor().placement(), before);
    }
}

// Junk or empty text leaves the placement, the shown text and the undo history as they were. Size
// and opacity are clamped: "500" gives maximumSizePercent and "-20" gives 0. Centres typed past
// the photo are moved only as far as the mark stays whole on it.
TEST(ControlPanel, JunkRestoresTheValueAndOutOfRangeValuesAreHeldByThePlacementsRules) {
    enum class Outcome { unchanged, entered, keptOnThePhoto };
    const struct {
        Readout readout;
        const char* typed;
        Outcome outcome;
        // Stays 0 for rows whose outcome checks no entered value.
        double entered = 0;
    } cases[] = {
        {Readout::size, "abc", Outcome::unchanged},
        {Readout::opacity, "", Outcome::unchanged},
        {Readout::x, "1.2.3", Outcome::unchanged},
        {Readout::y, "nan", Outcome::unchanged},
        {Readout::size, "500", Outcome::entered, geometry::maximumSizePercent},
        {Readout::size, "0.5", Outcome::entered, geometry::minimumSizePercent},
        {Readout::opacity, "-20", Outcome::entered, 0},
        {Readout::opacity, "1e9", Outcome::entered, 100},
        {Readout::x, "150", Outcome::keptOnThePhoto},
        {Readout::y, "-40", Outcome::keptOnThePhoto},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        KeyedPanelRun r;
        r.place([](Placement& p) {
            p.centerX = 0.5;
            p.centerY = 0.5;
            p.sizePercent = 10;
        });
        const Placement before = r.session().editor().placement();
        NumberField* typedInto = field(*r.panel, c.readout);
        const QString shownBefore = typedInto->value();
        // The selected number is cleared first, so that "" leaves the field empty.
        QTest::mouseClick(typedInto, Qt::LeftButton, {}, typedInto->rect().center());
        QTest::keyClick(typedInto, Qt::Key_Backspace);
        r.type(typedInto, QString::fromLatin1(c.typed));
        r.expectNothingStamped();
        const Placement after = r.session().editor().placement();
        switch (c.outcome) {
        case Outcome::unchanged:
            EXPECT_EQ(after, before);
            EXPECT_EQ(typedInto->shownText(), shownBefore);
            EXPECT_FALSE(r.session().editor().canUndo());
            break;
        case Outcome::entered:
            EXPECT_DOUBLE_EQ(shown(after, c.readout), c.entered);
            EXPECT_EQ(r.session().editor().undoStack().size(), 1u);
            break;
        case Outcome::keptOnThePhoto: {
            // Not refused: the mark goes as far as it stays whole on the photo.
            Placement asked = before;
            (c.readout == Readout::x ? asked.centerX : asked.centerY) =
                QString::fromLatin1(c.typed).toDouble() / 100;
            // The expected centre is the typed percent as a fraction (150 becomes 1.5), clamped by
            // the same rule for the photo's size. It must differ from the start, which shows the
            // value was moved rather than refused.
            const Placement kept =
                r.session().markFacts()->clamped(asked, r.session().queue().photoSize());
            EXPECT_DOUBLE_EQ(shown(after, c.readout), shown(kept, c.readout));
            EXPECT_NE(shown(after, c.readout), shown(before, c.readout));
            EXPECT_EQ(r.session().editor().undoStack().size(), 1u);
            break;
        }
        }
    }
}

// Tab and a click on the panel's ground both enter what was typed. Two read-outs entered give two
// undo steps, and 40 typed into opacity gives 0.4.
TEST(ControlPanel, LeavingAReadoutByTabOrAClickEntersIt) {
    KeyedPanelRun r;
    NumberField* size = r.panel->sizeRow()->chip();
    r.type(size, QStringLiteral("30"), Qt::Key_Tab);
    EXPECT_FALSE(size->hasFocus());
    EXPECT_DOUBLE_EQ(r.session().editor().placement().sizePercent, 30);

    // A click on what takes no focus of its own, the panel's ground, leaves the field as well.
    NumberField* opacity = r.panel->opacityRow()->chip();
    QTest::mouseClick(opacity, Qt::LeftButton, {}, opacity->rect().center());
    QTest::keyClicks(opacity, QStringLiteral("40"));
    // Point (2,2) is on the panel itself, which takes no focus, so the click only takes focus away
    // from the field.
    QTest::mouseClick(r.panel.get(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(opacity->hasFocus());
    EXPECT_DOUBLE_EQ(r.session().editor().placement().opacity, 0.4);
    EXPECT_EQ(r.session().editor().undoStack().size(), 2u);
    r.expectNothingStamped();
}

// Characters that are review keys elsewhere, and the caret keys, must only edit the field:
// placement, snap mode and undo history stay as they were.
TEST(ControlPanel, WhatIsTypedIntoAReadoutIsNeverAReviewKey) {
    KeyedPanelRun r;
    r.place([](Placement& p) { p.centerX = 0.5; });
    const Placement before = r.session().editor().placement();
    const auto snap = r.session().editor().snapMode();
    NumberField* x = r.panel->xChip();
    QTest::mouseClick(x, Qt::LeftButton, {}, x->rect().center());
    // Digits, and the characters that are the review's keys elsewhere: opacity, size, colour and
    // snapping; and the arrows, which move the caret here.
    QTest::keyClicks(x, QStringLiteral("12[]-=+cg"));
    for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End}) {
        QTest::keyClick(x, key);
    }
    EXPECT_EQ(x->shownText(), QStringLiteral("12[]-=+c"));
    EXPECT_EQ(r.session().editor().placement(), before);
    EXPECT_EQ(r.session().editor().snapMode(), snap);
    EXPECT_FALSE(r.session().editor().canUndo());

    // Up and Down step the number instead, to whole percents.
    QTest::keyClick(x, Qt::Key_Escape);
    QTest::mouseClick(x, Qt::LeftButton, {}, x->rect().center());
    // Up steps the centre by one whole percent, from 0.50 to 0.51, without stamping.
    QTest::keyClick(x, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(r.session().editor().placement().centerX, 0.51);
    r.expectNothingStamped();
}

// A full ReviewView is used so that focus has a stage to go back to. Escape must drop the typed
// 77, show the placement's number again and hand focus back to the stage.
TEST(ControlPanel, EscapeRestoresTheValueAndGivesTheKeyboardBackToThePhoto) {
    test::ReviewRun run;
    Session& session = *run.session;
    session.installKeyMonitor();
    ReviewView view(*run.environment);
    view.resize(1360, 900);
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QWidget* stage = view.stage()->area();
    EXPECT_TRUE(stage->hasFocus()); // where the screen puts it when it appears

    NumberField* size = view.panel()->sizeRow()->chip();
    const Placement before = session.editor().placement();
    QTest::mouseClick(size, Qt::LeftButton, {}, size->rect().center());
    QTest::keyClicks(size, QStringLiteral("77"));
    QTest::keyClick(size, Qt::Key_Escape);
    EXPECT_EQ(size->shownText(), size->value());
    EXPECT_EQ(session.editor().placement(), before);
    EXPECT_TRUE(stage->hasFocus());

    // The review's keys work again: an arrow nudges, Return stamps.
    QTest::keyClick(stage, Qt::Key_Right);
    // With focus back on the stage, Right nudges the mark, and Return stamps, moving the queue to
    // its second photo.
    EXPECT_GT(session.editor().placement().centerX, before.centerX);
    QTest::keyClick(stage, Qt::Key_Return);
    EXPECT_EQ(session.queue().index(), 1);
    run.settle();
}

// Starting from 70.5 percent: Right rounds up to 71, Up gives 72, Shift+Left drops ten to 62, Down
// gives 61, Page Up adds ten to 71 and End gives 100. The centre stays put, and each key adds one
// undo step.
TEST(ControlPanel, ArrowsMoveAFocusedSliderNotTheMark) {
    KeyedPanelRun r;
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double opacity;
    } cases[] = {
        {Qt::Key_Right, Qt::NoModifier, 71},   {Qt::Key_Up, Qt::NoModifier, 72},
        {Qt::Key_Left, Qt::ShiftModifier, 62}, {Qt::Key_Down, Qt::NoModifier, 61},
        {Qt::Key_PageUp, Qt::NoModifier, 71},  {Qt::Key_End, Qt::NoModifier, 100},
    };
    r.place([](Placement& p) {
        p.opacity = 0.705;
        p.centerX = 0.5;
        p.centerY = 0.5;
    });
    const Placement before = r.session().editor().placement();
    QSlider* slider = r.panel->opacityRow()->slider();
    slider->setFocus(Qt::TabFocusReason);
    std::size_t steps = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QTest::keyClick(slider, c.key, c.modifiers);
        EXPECT_DOUBLE_EQ(r.session().editor().placement().opacity * 100, c.opacity);
        EXPECT_EQ(r.session().editor().placement().centerX, before.centerX);
        EXPECT_EQ(r.session().editor().placement().centerY, before.centerY);
        EXPECT_EQ(r.session().editor().undoStack().size(), ++steps);
    }
    // Keys the slider has no use for are still the review's.
    QTest::keyClick(slider, Qt::Key_Minus, Qt::NoModifier);
    // Minus is not a slider key, so it reaches the review and shrinks the mark.
    EXPECT_LT(r.session().editor().placement().sizePercent, before.sizePercent);
}
