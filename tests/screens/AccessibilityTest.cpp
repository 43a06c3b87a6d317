/*
 * Checks that the design controls and whole screens give assistive tools a role and a name through
 * Qt's accessibility interfaces, and that the setup, review and done screens can be worked by
 * keyboard alone. Small helpers fetch a widget's interface and name, build a two-option Segmented
 * control, show a window active and collect the widgets Tab reaches. Screen tests build a
 * ReviewRun, drive its Session to the phase they need, then construct the view from
 * run.environment and walk it with test::accessibilityGaps. Keyboard tests show and activate the
 * window first, so that key clicks reach the focused widget.
 */
#include "support/AccessibleTree.h"
#include "support/ReviewFixture.h"

#include "design/Accessibility.h"
#include "design/Brand.h"
#include "design/Button.h"
#include "design/Font.h"
#include "design/Hairline.h"
#include "design/IconButton.h"
#include "design/Label.h"
#include "design/Logo.h"
#include "design/NumberField.h"
#include "design/NumberLabel.h"
#include "design/Palette.h"
#include "design/ReadoutChip.h"
#include "design/Segmented.h"
#include "design/SliderRow.h"
#include "design/TextLabel.h"
#include "screens/AppearanceButton.h"
#include "screens/ControlPanel.h"
#include "screens/DoneView.h"
#include "screens/FilenameField.h"
#include "screens/HeaderButtons.h"
#include "screens/HelpSheet.h"
#include "screens/QueueRail.h"
#include "screens/ReviewView.h"
#include "screens/SetupView.h"

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace orvane;
using namespace orvane::design;

namespace {

// Qt keeps one interface per widget, so tests can hold a pointer across text changes and compare
// pointers. The result can be null, which name() tolerates and the role test asserts against
// before use.
QAccessibleInterface* face(QWidget* widget) {
    return QAccessible::queryAccessibleInterface(widget);
}

// Empty for a null interface, so a widget without one fails the name check instead of crashing the
// run.
QString name(QAccessibleInterface* face) {
    return face ? face->text(QAccessible::Name) : QString();
}

// The two options are their own labels, in this order, and the tests expect one radio-button child
// per option. The accessible name set here is what the group itself must report.
Segmented* choices(QWidget* parent) {
    auto* control = Segmented::of<QString>(
        {QStringLiteral("Keep Both"), QStringLiteral("Overwrite")},
        [](const QString& option) { return option; }, parent);
    control->setAccessibleName(QStringLiteral("If a File Exists"));
    return control;
}

// Shown and active, so that keys reach the focused widget.
void showActive(QWidget& window) {
    // Activation is asked for before the wait, because qWaitForWindowActive only waits and does
    // not activate.
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Every widget that Tab reaches from where the focus is, once round.
std::set<QWidget*> tabRound() {
    // The set drops repeats, so wrapping back to the start adds nothing. The 40 presses bound the
    // walk, so a screen with more focus stops than that would be reported only in part. The walk
    // starts from the current focus and ends early if no widget has it.
    std::set<QWidget*> reached;
    for (int i = 0; i < 40; ++i) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus) {
            break;
        }
        reached.insert(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return reached;
}

void expectNoGaps(QWidget* root) {
    // Each gap is one line of text, and they are joined into the failure message so that a failing
    // screen names every widget at once.
    const QStringList gaps = test::accessibilityGaps(root);
    EXPECT_TRUE(gaps.isEmpty()) << gaps.join(u'\n').toStdString();
}

// A widget that draws but tells tools nothing.
class Painted : public QWidget {
protected:
    // Paints itself but sets no name or role, so once shown it must be reported by the gap walk as
    // having no role.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

} // namespace

// Each row pairs a widget with the role and name tools must read. The SliderRow appears three
// times: as its group, its slider and its typeable chip, all named by the row's title.
TEST(Accessibility, ControlsTellTheirRoleAndName) {
    QWidget root;
    auto* row = new SliderRow(QStringLiteral("Opacity"), 0, 100, QStringLiteral("%"), &root);
    // Sets 40 so that the chip's value text can be checked against "40 %" at the end.
    row->setValue(40);
    const struct {
        QWidget* widget;
        QAccessible::Role role;
        const char* name;
    } cases[] = {
        {new Button(QStringLiteral("Start"), ButtonKind::primary, false, &root),
         QAccessible::PushButton, "Start"},
        {new IconButton(QStringLiteral("questionmark"), QStringLiteral("How Orvane works"), &root),
         QAccessible::PushButton, "How Orvane works"},
        {new Label(QStringLiteral("Open"), Palette::secondaryForeground, &root),
         QAccessible::StaticText, "Open"},
        {new NumberLabel(QStringLiteral("12"), Font::title(), Palette::foreground, &root),
         QAccessible::StaticText, "12"},
        {new TextLabel(QStringLiteral("Hello"), Font::body(), Palette::foreground, &root),
         QAccessible::StaticText, "Hello"},
        {new ReadoutChip(QStringLiteral("40"), QStringLiteral("%"), &root), QAccessible::StaticText,
         "40 %"},
        {row, QAccessible::Grouping, "Opacity"},
        {row->slider(), QAccessible::Slider, "Opacity"},
        {row->chip(), QAccessible::EditableText, "Opacity"},
        {choices(&root), QAccessible::Grouping, "If a File Exists"},
        {new Brand(&root), QAccessible::StaticText, "Orvane"},
        {new Logo(64, &root), QAccessible::Graphic, "Orvane"},
        {new FilenameField(&root), QAccessible::EditableText, ""},
        {new Hairline(&root), QAccessible::Separator, ""},
    };
    // SCOPED_TRACE labels a failure with the widget's class, since the table rows have no names of
    // their own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.widget->metaObject()->className());
        ASSERT_NE(face(c.widget), nullptr);
        EXPECT_EQ(face(c.widget)->role(), c.role);
        EXPECT_EQ(name(face(c.widget)), QString::fromUtf8(c.name));
    }
    // The last row is the Hairline, a separator with an empty name. It must also count as
    // decorative, which is why the gap walk below does not report it.
    EXPECT_TRUE(Accessibility::isDecorative(cases[std::size(cases) - 1].widget));
    // A read-out that can be typed over is named by its owner; its text is its value.
    EXPECT_EQ(face(row->chip())->text(QAccessible::Value), QStringLiteral("40 %"));
}

TEST(Accessibility, NamesFollowTheTextShown) {
    QWidget root;
    auto* number = new NumberLabel(QStringLiteral("3"), Font::title(), Palette::foreground, &root);
    auto* label = new Label(QStringLiteral("Written"), Palette::secondaryForeground, &root);
    auto* chip = new ReadoutChip(QStringLiteral("22"), QStringLiteral("%"), &root);
    // Fetched before the texts change and reused after, so the name must be read from the widget
    // each time, not kept from when the interface was made.
    QAccessibleInterface* numberFace = face(number);
    number->setText(QStringLiteral("4"));
    label->setText(QStringLiteral("Skipped"));
    chip->setValue(QStringLiteral("23"));
    EXPECT_EQ(name(numberFace), QStringLiteral("4"));
    EXPECT_EQ(name(face(label)), QStringLiteral("Skipped"));
    EXPECT_EQ(name(face(chip)), QStringLiteral("23 %"));
    // A name given by the owner wins over the text.
    number->setAccessibleName(QStringLiteral("Copies written"));
    EXPECT_EQ(name(numberFace), QStringLiteral("Copies written"));
}

TEST(Accessibility, SegmentsAreRadioButtonsThatToolsCanPress) {
    QWidget root;
    Segmented* control = choices(&root);
    // Given a size so that each segment has a rectangle of positive width to compare.
    control->resize(200, 30);
    control->setSelection(QStringLiteral("Overwrite"));
    QAccessibleInterface* group = face(control);
    ASSERT_EQ(group->childCount(), 2);
    QAccessibleInterface* keep = group->child(0);
    QAccessibleInterface* overwrite = group->child(1);
    EXPECT_EQ(group->child(0), keep); // the same part every time
    EXPECT_EQ(group->indexOfChild(overwrite), 1);
    EXPECT_EQ(keep->parent(), group);
    EXPECT_EQ(keep->role(), QAccessible::RadioButton);
    EXPECT_EQ(name(keep), QStringLiteral("Keep Both"));
    EXPECT_EQ(name(overwrite), QStringLiteral("Overwrite"));
    EXPECT_TRUE(keep->state().checkable);
    EXPECT_FALSE(keep->state().checked);
    EXPECT_TRUE(overwrite->state().checked);
    // Segment rectangles follow the option order, from left to right.
    EXPECT_LT(keep->rect().left(), overwrite->rect().left());
    EXPECT_GT(keep->rect().width(), 0);

    QSignalSpy picked(control, &Segmented::selected);
    ASSERT_NE(keep->actionInterface(), nullptr);
    // A press through the action interface must act like a click: one selected signal carrying the
    // option, and the checked state moves to that segment.
    keep->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(picked.count(), 1);
    // The signal's argument is itself a QVariant, so it is unwrapped once more before toString.
    EXPECT_EQ(picked.at(0).at(0).value<QVariant>().toString(), QStringLiteral("Keep Both"));
    EXPECT_TRUE(keep->state().checked);
    EXPECT_FALSE(overwrite->state().checked);

    // Once disabled, the segment reports it, and a further press emits nothing, so the count stays
    // at 1.
    control->setEnabled(false);
    EXPECT_TRUE(keep->state().disabled);
    keep->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(picked.count(), 1);
}

// Five widgets in layout order: an untitled button, a shown Painted, a hidden Painted, a Hairline
// and a titled button. Only the first two are gaps, reported in that order, so the walk must pass
// over hidden and decorative widgets.
TEST(Accessibility, TheWalkFindsWhatToolsCouldNotName) {
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    layout->addWidget(new Button({}, ButtonKind::secondary)); // a button without a title
    layout->addWidget(new Painted);                           // no role
    auto* hidden = new Painted;
    layout->addWidget(hidden);
    hidden->hide();
    layout->addWidget(new Hairline);
    layout->addWidget(new Button(QStringLiteral("Done"), ButtonKind::secondary));
    const QStringList gaps = test::accessibilityGaps(&root);
    ASSERT_EQ(gaps.size(), 2) << gaps.join(u'\n').toStdString();
    EXPECT_TRUE(gaps[0].contains(QStringLiteral("Button"))) << gaps[0].toStdString();
    EXPECT_TRUE(gaps[0].endsWith(QStringLiteral("no name")));
    EXPECT_TRUE(gaps[1].endsWith(QStringLiteral("no role")));
}

TEST(Accessibility, ScreensLeaveNothingUnnamed) {
    test::ReviewRun run;
    Session& session = *run.session;

    // Review, in grid mode so that the cell control shows too.
    session.editor().setSnap(PlacementEditor::SnapMode::grid);
    {
        // Each view is built in its own block, so it is destroyed before the session is moved on
        // to the next phase.
        ReviewView review(*run.environment);
        review.resize(1360, 900);
        review.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&review));
        expectNoGaps(&review);
    }

    // Done: every photo skipped.
    while (session.phase() == Session::Phase::review) {
        session.skip();
    }
    run.settle();
    {
        DoneView done(*run.environment);
        expectNoGaps(&done);
    }

    // Setup, with the message of a start that failed shown.
    session.reset();
    // With the mark file gone, start() fails and leaves a setup message, so the setup screen is
    // walked with its warning block shown.
    std::filesystem::remove(run.markFile);
    session.start();
    ASSERT_FALSE(session.setupMessage().isEmpty());
    SetupView setup(*run.environment);
    ASSERT_FALSE(setup.warningBlock()->isHidden());
    expectNoGaps(&setup);

    // The help sheet is built from the session alone, not from the environment.
    HelpSheet help(session);
    expectNoGaps(&help);
}

// Tab must reach every control of the setup screen, including the header's help and appearance
// buttons, and keys alone must take the session into review.
TEST(Keyboard, TheSetupScreenCanBeDoneWithoutAMouse) {
    test::ReviewRun run;
    Session& session = *run.session;
    session.reset();
    SetupView view(*run.environment);
    showActive(view);
    auto* header = view.findChild<HeaderButtons*>();
    ASSERT_NE(header, nullptr);

    // Starts from wherever the screen put the focus when it was shown.
    const std::set<QWidget*> reached = tabRound();
    const std::vector<QWidget*> controls{view.chooseFolderButton(), view.chooseSVGButton(),
                                         view.chooseOutputButton(), view.filenameField(),
                                         view.clashControl(),       view.startButton(),
                                         header->helpButton(),      header->appearanceButton()};
    for (QWidget* control : controls) {
        EXPECT_TRUE(reached.count(control)) << control->metaObject()->className();
    }

    // The clash policy with the arrow keys, then Start with the space bar.
    view.clashControl()->setFocus();
    const Session::ClashPolicy before = session.clashPolicy();
    // The arrow is picked from the current policy, so the press moves away from whichever option
    // was stored.
    QTest::keyClick(view.clashControl(),
                    before == Session::ClashPolicy::overwrite ? Qt::Key_Right : Qt::Key_Left);
    EXPECT_NE(session.clashPolicy(), before);
    view.startButton()->setFocus();
    // Space on the focused Start button must start the review, just as a click does.
    QTest::keyClick(view.startButton(), Qt::Key_Space);
    EXPECT_EQ(session.phase(), Session::Phase::review);
}

// Every photo is skipped to reach the done screen. Tab must reach its three buttons, and Space on
// Done must take the session back to setup.
TEST(Keyboard, TheDoneScreenCanBeLeftWithoutAMouse) {
    test::ReviewRun run;
    Session& session = *run.session;
    while (session.phase() == Session::Phase::review) {
        session.skip();
    }
    run.settle();
    DoneView view(*run.environment);
    showActive(view);
    const std::set<QWidget*> reached = tabRound();
    const std::vector<QWidget*> controls{view.backButton(), view.doneButton(), view.revealButton()};
    for (QWidget* control : controls) {
        EXPECT_TRUE(reached.count(control)) << control->metaObject()->className();
    }
    view.doneButton()->setFocus();
    QTest::keyClick(view.doneButton(), Qt::Key_Space);
    EXPECT_EQ(session.phase(), Session::Phase::setup);
}

// Grid snap is set first, so that the grid control is on the panel and in the Tab list.
TEST(Keyboard, TheReviewScreenCanBeWorkedWithoutAMouse) {
    test::ReviewRun run;
    Session& session = *run.session;
    session.editor().setSnap(PlacementEditor::SnapMode::grid);
    ReviewView view(*run.environment);
    view.resize(1360, 900);
    showActive(view);
    ControlPanel& panel = *view.panel();
    auto* header = view.rail()->headerButtons();
    const std::set<QWidget*> reached = tabRound();
    const std::vector<QWidget*> controls{panel.colorControl(),
                                         panel.opacityRow()->slider(),
                                         panel.opacityRow()->chip(),
                                         panel.sizeRow()->slider(),
                                         panel.sizeRow()->chip(),
                                         panel.xChip(),
                                         panel.yChip(),
                                         panel.snapControl(),
                                         panel.gridControl(),
                                         panel.stampButton(),
                                         panel.skipButton(),
                                         view.rail()->openAnotherButton(),
                                         header->helpButton(),
                                         header->appearanceButton()};
    for (QWidget* control : controls) {
        EXPECT_TRUE(reached.count(control)) << control->metaObject()->className();
    }

    // The size slider takes Page Up, as one undo step.
    const double size = session.editor().placement().sizePercent;
    panel.sizeRow()->slider()->setFocus();
    QTest::keyClick(panel.sizeRow()->slider(), Qt::Key_PageUp);
    EXPECT_GT(session.editor().placement().sizePercent, size);
    session.undo();
    EXPECT_DOUBLE_EQ(session.editor().placement().sizePercent, size);
    run.settle();
}
