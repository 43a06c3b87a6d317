/*
 * Drives the main window through its screens using the Shell from ScreensFixture: temporary
 * settings, a scripted chooser and a fake revealer. The done-screen tests take a session through
 * stamping, skipping and an unreadable photo, then check the count, the pending row, the list of
 * photos without a copy and the reveal button. The last test walks setup, help, review with an
 * error, and done at the least and default content sizes. At each stop cutTexts fails on any text
 * the layout crops.
 */
#include "ScreensFixture.h"

#include "design/ErrorLine.h"
#include "design/FactChip.h"
#include "design/Label.h"
#include "design/LimitedText.h"
#include "design/NumberLabel.h"
#include "design/Palette.h"
#include "design/Panel.h"
#include "design/ReadoutChip.h"
#include "design/Segmented.h"
#include "design/Spinner.h"
#include "design/TextLabel.h"
#include "design/WarningRow.h"
#include "screens/ControlPanel.h"
#include "screens/HelpSheet.h"
#include "screens/QueueRail.h"
#include "screens/RailMetrics.h"
#include "screens/ReviewView.h"
#include "screens/Stage.h"

#include <QLabel>
#include <QMenuBar>
#include <filesystem>
#include <fstream>

using namespace orvane;
using namespace orvane::design;
using test::qpath;
using test::Shell;

namespace {

// What on `root` is not shown whole: a control or label narrower than its text needs, wrapped
// text shorter than its lines, a fact chip cut other than by its ellipsis, or one of the texts
// that may not be cut (`whole`) cut.
QStringList cutTexts(const QWidget* root, const QList<const design::LimitedText*>& whole) {
    QStringList cut;
    // Describes an offender for the failure message as class, quoted text, actual size and size
    // hint, e.g. `Label "Start" 80x20 of 96x20`.
    const auto name = [](const QWidget* w, const QString& text) {
        return QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") + text +
               QStringLiteral("\" ") + QString::number(w->width()) + u'x' +
               QString::number(w->height()) + QStringLiteral(" of ") +
               QString::number(w->sizeHint().width()) + u'x' +
               QString::number(w->sizeHint().height());
    };
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        // isVisibleTo(root) skips widgets that are hidden themselves or under a hidden ancestor,
        // so hidden rows and pages are not judged.
        if (!w->isVisibleTo(root)) {
            continue;
        }
        // Fact chips are judged first and more loosely. They may be narrower than their size hint,
        // down to their minimum hint, as long as the text shown is whole or ends in the ellipsis.
        if (const auto* chip = qobject_cast<const design::FactChip*>(w)) {
            // A chip may end in an ellipsis, never lose part of a glyph.
            const QString shown = chip->shownText();
            // For example, a chip showing "Long na…" passes, while one showing "Long na" fails.
            if (w->width() < w->minimumSizeHint().width() || w->height() < w->sizeHint().height() ||
                (shown != chip->text() && !shown.endsWith(u'\u2026'))) {
                cut << name(w, shown);
            }
        } else if (qobject_cast<const design::Button*>(w) ||
                   qobject_cast<const design::Segmented*>(w) ||
                   qobject_cast<const design::Label*>(w) ||
                   qobject_cast<const design::ReadoutChip*>(w) ||
                   qobject_cast<const design::NumberLabel*>(w)) {
            // These controls count as cut when smaller than their size hint in either direction.
            if (w->width() < w->sizeHint().width() || w->height() < w->sizeHint().height()) {
                // The text property is empty on widgets that lack one, so the accessible name is
                // appended to tell them apart.
                cut << name(w, w->property("text").toString() + w->accessibleName());
            }
        } else if (const auto* label = qobject_cast<const QLabel*>(w)) {
            // A wrapped label fits when it is tall enough for its text at its current width; an
            // unwrapped one fits when it is as wide as its size hint.
            const bool fits = label->wordWrap()
                                  ? label->height() >= label->heightForWidth(label->width())
                                  : label->width() >= label->sizeHint().width();
            if (!fits) {
                cut << name(w, label->text());
            }
        }
    }
    // The listed texts are checked whether visible or not. Any difference from their full text
    // counts, an ellipsis included.
    for (const design::LimitedText* text : whole) {
        if (text->shownText() != text->text()) {
            cut << name(text, text->shownText());
        }
    }
    return cut;
}

} // namespace

TEST(DoneView, CountsUpAsTheLastCopiesAreWrittenAndThenRevealsTheFolder) {
    Shell shell;
    shell.choose(shell.folder("Trip", {"a.jpg", "b.jpg", "c.jpg"}));
    shell.show();
    shell.session->start();
    ASSERT_EQ(shell.session->phase(), Session::Phase::review);
    for (int i = 0; i < 3; ++i) {
        // The queue is idle before each stamp, as in the review tests; the third stamp ends the
        // run.
        shell.session->queue().waitUntilIdle();
        shell.session->stampAndAdvance();
    }
    // The last report has not come back yet: it arrives on the main thread, which has not run
    // since.
    ASSERT_EQ(shell.session->phase(), Session::Phase::done);
    ASSERT_EQ(shell.session->queue().pendingWrites(), 1);
    DoneView* view = shell.done();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->card()->width(), 560);
    // Two of three copies are counted, so the folder line stays hidden and the pending row says
    // one copy is still being written.
    EXPECT_EQ(view->writtenNumber()->text(), QStringLiteral("2"));
    EXPECT_EQ(view->ofTotal()->text(), QStringLiteral("of 3"));
    EXPECT_TRUE(view->whereText()->isHidden());
    EXPECT_FALSE(view->pendingRow()->isHidden());
    EXPECT_EQ(view->pendingText()->text(), QStringLiteral("Writing the last 1"));
    // The photo still being written is not among those without a copy.
    EXPECT_TRUE(view->unwrittenBlock()->isHidden());
    EXPECT_TRUE(view->spinner()->isVisible());
    // Until then the reveal button is disabled, so Return, which reaches the window's default
    // button, reveals nothing.
    EXPECT_FALSE(view->revealButton()->isEnabled());
    shell.pressReturn();
    EXPECT_TRUE(shell.revealer.revealed.isEmpty());

    shell.session->queue().waitUntilIdle();
    // waitUntilIdle lets the last report arrive, and the same view updates in place rather than a
    // new screen replacing it.
    ASSERT_EQ(shell.done(), view);
    EXPECT_EQ(view->writtenNumber()->text(), QStringLiteral("3"));
    EXPECT_TRUE(view->pendingRow()->isHidden());
    EXPECT_FALSE(view->whereText()->isHidden());
    // The output folder takes the photo folder's name plus " watermarked" and sits beside it.
    const QString output = qpath(shell.dir / "Trip watermarked");
    EXPECT_EQ(view->whereText()->text(), QStringLiteral("Stamped copies are in ") + output + ".");
    EXPECT_TRUE(view->unwrittenBlock()->isHidden());
    EXPECT_TRUE(view->revealButton()->isEnabled());
    EXPECT_EQ(view->revealButton()->text(), DoneView::revealTitle());
    shell.pressReturn();
    EXPECT_EQ(shell.revealer.revealed, QStringList{output});
    EXPECT_TRUE(view->revealProblem()->parentWidget()->isHidden());

    // When no file manager answers, the card says so in red, and the path can be copied.
    shell.revealer.fails = true;
    shell.pressReturn();
    EXPECT_FALSE(view->revealProblem()->parentWidget()->isHidden());
    EXPECT_EQ(view->revealProblem()->message(), DoneView::revealProblemText());
    EXPECT_EQ(view->revealProblem()->messageText()->color().light, Palette::error.light);
    EXPECT_TRUE(view->whereText()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(view->whereText()->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    // A later try that works takes the message away.
    shell.revealer.fails = false;
    shell.pressReturn();
    EXPECT_TRUE(view->revealProblem()->parentWidget()->isHidden());
}

// The photos left without a copy are named with why, and each leads back to its photo: by a
// click, or by Return or Space on the row the keyboard is at (not the window's default button).
TEST(DoneView, ListsThePhotosWithoutACopyAndLeadsBackToEach) {
    Shell shell;
    const QString photos = shell.folder("Trip", {"a.jpg", "c.jpg", "d.jpg"});
    shell.dir.write("Trip/b-fake.jpg", "not a JPEG at all");
    shell.choose(photos);
    shell.show();
    Session& session = *shell.session;
    session.start();
    session.queue().waitUntilIdle();
    session.stampAndAdvance(); // a
    session.queue().waitUntilIdle();
    session.stampAndAdvance(); // b-fake cannot be read: passed over
    session.skip();            // c
    session.queue().waitUntilIdle();
    session.stampAndAdvance(); // d
    session.queue().waitUntilIdle();
    ASSERT_EQ(session.phase(), Session::Phase::done);
    DoneView* view = shell.done();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->writtenNumber()->text(), QStringLiteral("2"));
    EXPECT_EQ(view->ofTotal()->text(), QStringLiteral("of 4"));
    EXPECT_FALSE(view->unwrittenBlock()->isHidden());
    using Status = ReviewQueue::PhotoStatus;
    // b-fake.jpg fails with the reader's message and c.jpg is listed as skipped. Photos a and d
    // were written, giving 2 of 4; the indices are queue positions.
    const QList<UnwrittenPhoto> expected{
        {1, QStringLiteral("b-fake.jpg"), Status::failed,
         QStringLiteral("Could not read b-fake.jpg.")},
        {2, QStringLiteral("c.jpg"), Status::skipped, QStringLiteral("Skipped")},
    };
    EXPECT_EQ(view->unwrittenList()->photos(), expected);
    const QModelIndex first = view->unwrittenList()->model()->index(0, 0);
    // The row's accessible text joins the name and the reason with a comma.
    EXPECT_EQ(first.data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("b-fake.jpg, Could not read b-fake.jpg."));

    const struct {
        const char* how;
        int row;
    } ways[] = {{"click", 1}, {"Return", 0}, {"Space", 1}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Each way leaves the session in review. Later rounds return to done by jumping to d
        // (index 3) and skipping it.
        if (session.phase() != Session::Phase::done) {
            session.jump(3);
            session.skip(); // d keeps its copy; the run is done again
            QApplication::processEvents();
        }
        DoneView* done = shell.done();
        ASSERT_NE(done, nullptr);
        UnwrittenList* list = done->unwrittenList();
        const QModelIndex row = list->model()->index(way.row, 0);
        if (QByteArray(way.how) == "click") {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        } else {
            // Focus and the current index are set on the list so the key acts on its row, not on
            // the window's reveal button.
            list->setFocus(Qt::TabFocusReason);
            list->setCurrentIndex(row);
            QTest::keyClick(list, way.how[0] == 'R' ? Qt::Key_Return : Qt::Key_Space);
        }
        EXPECT_EQ(session.phase(), Session::Phase::review);
        EXPECT_EQ(session.queue().index(), expected[way.row].index);
        // An empty revealed list shows that the key or click did not also trigger the reveal.
        EXPECT_TRUE(shell.revealer.revealed.isEmpty());
        // The queue goes idle before the next round changes photo.
        session.queue().waitUntilIdle();
    }
}

TEST(DoneView, NamesTheOutputFolderOrSaysTheOutputFolder) {
    EXPECT_EQ(DoneView::whereSentence({}),
              QStringLiteral("Stamped copies are in the output folder."));
    EXPECT_EQ(DoneView::whereSentence(QStringLiteral("/a/Trip watermarked")),
              QStringLiteral("Stamped copies are in /a/Trip watermarked."));
#ifndef Q_OS_MACOS
    EXPECT_EQ(DoneView::revealTitle(), QStringLiteral("Show in File Manager"));
#endif

    // Without an output folder the reveal button shows nothing.
    Shell shell;
    // A DoneView built on its own, given counts but no output folder, has nothing to reveal.
    DoneView view(*shell.environment);
    view.showSummary({.written = 5, .total = 8});
    EXPECT_EQ(view.writtenNumber()->text(), QStringLiteral("5"));
    EXPECT_EQ(view.ofTotal()->text(), QStringLiteral("of 8"));
    EXPECT_EQ(view.whereText()->text(), QStringLiteral("Stamped copies are in the output folder."));
    view.revealButton()->click();
    EXPECT_TRUE(shell.revealer.revealed.isEmpty());
}

TEST(DoneView, DoneGoesBackToSetupAndBackToTheLastPhoto) {
    for (const bool back : {false, true}) {
        Shell shell;
        shell.choose(shell.folder("Trip", {"a.jpg", "b.jpg"}));
        shell.session->start();
        shell.session->skip();
        // Skipping both photos ends the run with nothing written.
        shell.session->skip();
        ASSERT_EQ(shell.session->phase(), Session::Phase::done);
        DoneView* view = shell.done();
        ASSERT_NE(view, nullptr);
        (back ? view->backButton() : view->doneButton())->click();
        if (back) {
            EXPECT_EQ(shell.session->phase(), Session::Phase::review);
            EXPECT_EQ(shell.session->queue().index(), 1);
        } else {
            EXPECT_EQ(shell.session->phase(), Session::Phase::setup);
            ASSERT_NE(shell.setup(), nullptr);
            EXPECT_EQ(shell.setup()->photosValue()->text(), qpath(shell.dir / "Trip"));
        }
    }
}

TEST(Screens, ShowTheirTextWholeAtTheLeastAndTheDefaultSize) {
    for (const QSize size : {MainWindow::minimumContentSize, MainWindow::defaultSize}) {
        SCOPED_TRACE(size.width());
        Shell shell;
        shell.show();
        const auto settle = [&] {
            // The window is made taller by the menu bar's height so that the content area comes
            // out exactly `size`.
            shell.window->resize(size.width(),
                                 size.height() + shell.window->menuBar()->sizeHint().height());
            QApplication::processEvents();
            QApplication::processEvents();
            // An ASSERT inside a lambda returns only from the lambda, so a wrong size is reported
            // but the test goes on.
            ASSERT_EQ(shell.window->content()->size(), size);
        };
        const auto expectWhole = [](const QWidget* screen,
                                    const QList<const design::LimitedText*>& whole) {
            const QStringList cut = cutTexts(screen, whole);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
        };

        // Setup with every row filled, a long pattern and the warning of a refused start. The
        // first photo has a long name and the camera with the longest name.
        const QString photos = shell.folder("Summer in the Dolomites", {"DSC01871.jpg"});
        // The Exif make, model and date give this photo long facts for the setup screen to fit.
        test::writePhoto(test::solid(64, 48, {120, 120, 120}),
                         shell.dir / "Summer in the Dolomites" /
                             "DSC01870 Lago di Braies at first light.jpg",
                         {.exif = {{"Exif.Image.Make", "Eastman Kodak Company"},
                                   {"Exif.Image.Model", "KODAK DC240 ZOOM DIGITAL CAMERA"},
                                   {"Exif.Photo.DateTimeOriginal", "2001:07:14 09:30:00"}}});
        shell.choose(photos);
        shell.session->setNamePattern(QStringLiteral("Dolomites {folder} {date}"));
        // This start is refused, leaving setup on screen with its warning block.
        shell.setup()->startButton()->click();
        settle();
        SetupView* setup = shell.setup();
        ASSERT_NE(setup, nullptr);
        ASSERT_FALSE(setup->warningBlock()->isHidden());
        // These three texts must show in full, without even an ellipsis.
        expectWhole(setup, {setup->tokenLine(), setup->clashValue(), setup->jpegCopiesValue()});

        // The help card over it, whole inside the window.
        shell.session->setShowHelp(true);
        QApplication::processEvents();
        HelpSheet* help = shell.window->helpSheet();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->rect().contains(help->card()->geometry()));
        expectWhole(help, {});
        help->reject();
        QApplication::processEvents();

        // Review on the grid, where the panel shows the most.
        shell.session->setNamePattern(QStringLiteral("{name}"));
        shell.session->start();
        // With grid snapping the stage shows four chips, all of which the layout must still fit.
        shell.session->editor().setSnap(PlacementEditor::SnapMode::grid);
        shell.session->queue().waitUntilIdle();
        settle();
        auto* review = qobject_cast<ReviewView*>(shell.window->content()->currentScreen());
        ASSERT_NE(review, nullptr);
        // The rail follows the same width rule that the review tests trace.
        EXPECT_EQ(review->rail()->width(), rail::widthIn(size.width()));
        ASSERT_EQ(review->stage()->chips().size(), 4);
        expectWhole(review, {review->stage()->hint(), review->stage()->fileName()});

        // A write error of three lines or more, the output folder's place taken by a file.
        const auto output = shell.dir / "Summer in the Dolomites watermarked";
        // A plain file where the output folder would go makes the stamp fail. Its error line must
        // wrap to at least three lines without being cut.
        std::ofstream(output) << "in the way";
        shell.session->stampAndAdvance();
        shell.session->queue().waitUntilIdle();
        settle();
        const design::ErrorLine* error = review->panel()->errorLine();
        ASSERT_TRUE(error->isVisibleTo(review));
        EXPECT_GE(error->lineCount(error->width()), 3);
        EXPECT_GE(error->height(), error->heightForWidth(error->width()));
        expectWhole(review, {review->stage()->hint()});
        // Removing the file lets the next stamp write its copy and finish the run.
        std::filesystem::remove(output);

        // Done.
        shell.session->stampAndAdvance();
        shell.session->queue().waitUntilIdle();
        settle();
        ASSERT_NE(shell.done(), nullptr);
        expectWhole(shell.done(), {});
    }
}
