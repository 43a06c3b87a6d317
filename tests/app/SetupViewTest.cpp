/*
 * Drives the setup screen through a shared test shell whose fake chooser hands back queued answers
 * instead of opening dialogs. The tests check what each label, note and button shows before and
 * after choices, and what the session and settings store receive. A choice is made by filling the
 * chooser's answers and then clicking the matching button, so the answers must be set before the
 * click. The last tests check, apart from the screen, how a limited text cuts a long path and how
 * the file dialog chooser sets up and places a widget dialog.
 */
#include "ScreensFixture.h"

#include "design/Font.h"
#include "design/LimitedText.h"
#include "design/Palette.h"
#include "design/Panel.h"
#include "design/Segmented.h"
#include "design/TextLabel.h"
#include "design/WarningRow.h"
#include "platform/FileDialogChooser.h"
#include "screens/FilenameField.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

using namespace orvane;
using namespace orvane::design;
using test::qpath;
using test::Shell;

namespace {

// Builds the hint line the screen should show under the filename field, so each check only
// supplies the example name that ends it.
QString tokens(const QString& example) {
    return QStringLiteral("Tokens {name}, {n}, {date}, {folder}. First photo becomes ") + example;
}

} // namespace

// With no folder or mark chosen, each row shows its empty wording, the output row shows the
// default with its note, and Start stays disabled.
TEST(SetupView, WithNothingChosenSaysSoAndCannotStart) {
    Shell shell;
    SetupView* view = shell.setup();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->card()->width(), 720);
    EXPECT_EQ(view->photosValue()->text(), QStringLiteral("No folder chosen"));
    EXPECT_TRUE(view->photosNote()->isHidden());
    EXPECT_EQ(view->markValue()->text(), QStringLiteral("No SVG chosen"));
    EXPECT_EQ(view->outputValue()->text(),
              QStringLiteral("A watermarked folder next to the photos"));
    EXPECT_FALSE(view->outputNote()->isHidden());
    EXPECT_EQ(view->outputNote()->text(), QStringLiteral("Default, next to the photos"));
    EXPECT_TRUE(view->useDefaultButton()->isHidden());
    // The pattern starts as the plain original name, and the placeholder shows the same, so an
    // emptied field still hints at it.
    EXPECT_EQ(view->filenameField()->text(), QStringLiteral("{name}"));
    EXPECT_EQ(view->filenameField()->placeholderText(), QStringLiteral("{name}"));
    // With nothing chosen, the example is built from a fixed sample name rather than from a real
    // photo.
    EXPECT_EQ(view->tokenLine()->text(), tokens(QStringLiteral("DSC01234.jpg")));
    EXPECT_EQ(view->clashValue()->text(), QStringLiteral("Replace a file of the same name."));
    EXPECT_TRUE(view->warningBlock()->isHidden());
    EXPECT_FALSE(view->startButton()->isEnabled());
    EXPECT_EQ(view->startButton()->kind(), ButtonKind::primary);
}

// Only photo files count: a text file, an SVG and a dot-file ending in .txt are all left out. A
// single photo reads in the singular.
TEST(SetupView, CountsThePhotosARunWouldTake) {
    const struct {
        std::vector<std::string> photos;
        std::vector<std::string> others;
        const char* note;
    } cases[] = {
        {{}, {"notes.txt"}, "0 photos"},
        {{"a.jpg"}, {"mark.svg"}, "1 photo"},
        {{"a.jpg", "b.png", "c.tif"}, {".hidden.jpg.txt"}, "3 photos"},
    };
    // Each case gets a fresh shell, so a folder chosen in one case cannot carry into the next.
    for (const auto& c : cases) {
        Shell shell;
        const QString photos = shell.folder("Trip", c.photos, c.others);
        // The fake chooser returns this queued answer on the next click.
        shell.chooser->answers = {photos};
        shell.setup()->chooseFolderButton()->click();
        EXPECT_EQ(shell.setup()->photosValue()->text(), photos);
        EXPECT_FALSE(shell.setup()->photosNote()->isHidden());
        EXPECT_EQ(shell.setup()->photosNote()->text(), QString::fromLatin1(c.note));
    }
}

// For a photos folder named Trip, the default output is a sibling folder named "Trip watermarked".
// Choosing another folder hides the default note and shows Use Default. Use Default restores the
// default and removes the stored outputPath entirely, instead of writing the default path.
TEST(SetupView, OutputShowsTheDefaultUntilAFolderIsChosenAndUseDefaultGoesBack) {
    Shell shell;
    const QString photos = shell.folder("Trip", {"a.jpg"});
    shell.choose(photos);
    SetupView* view = shell.setup();
    const QString byDefault = qpath(shell.dir / "Trip watermarked");
    EXPECT_EQ(view->outputValue()->text(), byDefault);
    EXPECT_FALSE(view->outputNote()->isHidden());
    EXPECT_TRUE(view->useDefaultButton()->isHidden());

    const QString custom = qpath(shell.dir / "Elsewhere");
    shell.chooser->answers = {custom};
    view->chooseOutputButton()->click();
    EXPECT_EQ(view->outputValue()->text(), custom);
    EXPECT_TRUE(view->outputNote()->isHidden());
    EXPECT_FALSE(view->useDefaultButton()->isHidden());
    EXPECT_EQ(view->useDefaultButton()->kind(), ButtonKind::quiet);
    // Geometry only settles once the window is shown, so the order of the two buttons is checked
    // after show().
    shell.show();
    EXPECT_LT(view->useDefaultButton()->mapTo(view, QPoint()).x(),
              view->chooseOutputButton()->mapTo(view, QPoint()).x());

    view->useDefaultButton()->click();
    EXPECT_EQ(view->outputValue()->text(), byDefault);
    EXPECT_FALSE(view->outputNote()->isHidden());
    EXPECT_TRUE(view->useDefaultButton()->isHidden());
    EXPECT_FALSE(shell.store->contains("outputPath"));
}

// The session's pattern and the example must follow every key, not only the end of editing. With
// the folder Trip and photos IMG_7 and IMG_10, "{folder}-{n}" names the first photo "Trip-01.jpg".
TEST(SetupView, TypingAPatternUpdatesTheExampleOnEveryKeystroke) {
    Shell shell;
    shell.choose(shell.folder("Trip", {"IMG_7.jpg", "IMG_10.jpg"}));
    shell.show();
    SetupView* view = shell.setup();
    FilenameField* field = view->filenameField();
    EXPECT_LE(field->width(), 300);
    field->setFocus();
    field->selectAll();
    // Select all then Backspace empties the field, and the pattern must become empty rather than
    // fall back to the default.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(shell.session->namePattern(), QString());
    const QString typed = QStringLiteral("{folder}-{n}");
    for (qsizetype i = 0; i < typed.size(); ++i) {
        // The typed pattern is ASCII, so each character becomes one key click through toLatin1.
        QTest::keyClick(field, typed.at(i).toLatin1());
        EXPECT_EQ(shell.session->namePattern(), typed.left(i + 1));
        EXPECT_EQ(view->tokenLine()->text(), tokens(shell.session->namingExample()));
    }
    EXPECT_EQ(view->tokenLine()->text(), tokens(QStringLiteral("Trip-01.jpg")));
    EXPECT_EQ(shell.store->value("namePattern").toString(), typed);
}

// The control has two segments over 200 pixels, so a click at three quarters (x 150) hits Keep
// Both and one at a quarter (x 50) hits Overwrite. The choice reaches the session, the explanation
// and the store, where it is saved as "keepBoth".
TEST(SetupView, TheClashControlWritesThePolicyAndExplainsIt) {
    Shell shell;
    shell.show();
    SetupView* view = shell.setup();
    Segmented* clash = view->clashControl();
    EXPECT_EQ(clash->width(), 200);
    EXPECT_EQ(clash->title(0), QStringLiteral("Overwrite"));
    EXPECT_EQ(clash->title(1), QStringLiteral("Keep Both"));
    QTest::mouseClick(clash, Qt::LeftButton, {},
                      QPoint(clash->width() * 3 / 4, clash->height() / 2));
    EXPECT_EQ(shell.session->clashPolicy(), Session::ClashPolicy::keepBoth);
    EXPECT_EQ(view->clashValue()->text(), QStringLiteral("Add a number to the new file's name."));
    EXPECT_EQ(shell.store->value("clashPolicy").toString(), QStringLiteral("keepBoth"));
    QTest::mouseClick(clash, Qt::LeftButton, {}, QPoint(clash->width() / 4, clash->height() / 2));
    EXPECT_EQ(view->clashValue()->text(), QStringLiteral("Replace a file of the same name."));
}

// Keep Original is the starting choice, and a click on the right half selects Re-encode, which is
// stored as "reencode".
TEST(SetupView, TheJpegCopiesControlWritesTheChoiceAndExplainsIt) {
    Shell shell;
    shell.show();
    SetupView* view = shell.setup();
    Segmented* copies = view->jpegCopiesControl();
    EXPECT_EQ(copies->title(0), QStringLiteral("Keep Original"));
    EXPECT_EQ(copies->title(1), QStringLiteral("Re-encode"));
    EXPECT_EQ(view->jpegCopiesValue()->text(),
              QStringLiteral("Leave the photo as it was outside the mark."));
    QTest::mouseClick(copies, Qt::LeftButton, {},
                      QPoint(copies->width() * 3 / 4, copies->height() / 2));
    EXPECT_EQ(shell.session->jpegCopies(), orvane::JpegCopies::reencode);
    EXPECT_EQ(view->jpegCopiesValue()->text(),
              QStringLiteral("Encode the whole photo again at quality 95."));
    EXPECT_EQ(shell.store->value("jpegCopies").toString(), QStringLiteral("reencode"));
}

// Return is handled for the whole window and does nothing unless Start is enabled, which needs
// both a photos folder and a mark. An empty setup message shows that no start was even attempted.
TEST(SetupView, ReturnStartsTheRunOnlyWhileStartIsEnabled) {
    Shell shell;
    shell.show();
    shell.pressReturn();
    EXPECT_EQ(shell.session->phase(), Session::Phase::setup);
    EXPECT_TRUE(shell.session->setupMessage().isEmpty());

    // A folder but no mark: still nothing.
    shell.chooser->answers = {shell.folder("Trip", {"a.jpg", "b.jpg"})};
    shell.setup()->chooseFolderButton()->click();
    EXPECT_FALSE(shell.setup()->startButton()->isEnabled());
    shell.pressReturn();
    EXPECT_EQ(shell.session->phase(), Session::Phase::setup);

    shell.chooser->answers = {shell.mark()};
    shell.setup()->chooseSVGButton()->click();
    EXPECT_TRUE(shell.setup()->startButton()->isEnabled());
    // From the filename field too, as from anywhere in the window.
    shell.setup()->filenameField()->setFocus();
    shell.pressReturn();
    EXPECT_EQ(shell.session->phase(), Session::Phase::review);
    // Once the run starts, the phase moves to review and the setup screen is gone, so the shell
    // finds no setup view.
    EXPECT_EQ(shell.setup(), nullptr);
}

// With the pattern "Trip {date}", Start fails with a message while the phase stays setup. The
// message shows in the warning row above Start, in the error colour, without moving or resizing
// the card. Any new choice hides it again.
TEST(SetupView, ShowsTheMessageOfAFailedStartInRedAboveStart) {
    Shell shell;
    shell.choose(shell.folder("Trip", {"a.jpg"}));
    shell.session->setNamePattern(QStringLiteral("Trip {date}"));
    shell.show();
    SetupView* view = shell.setup();
    // Events are processed first so the layout is final before the card's place is recorded.
    QApplication::processEvents();
    const QRect cardBefore(view->card()->mapTo(view, QPoint()), view->card()->size());
    view->startButton()->click();
    EXPECT_EQ(shell.session->phase(), Session::Phase::setup);
    const QString message = shell.session->setupMessage();
    ASSERT_FALSE(message.isEmpty());
    // The warning's visibility and position are checked only after the queued layout events have
    // run.
    QApplication::processEvents();
    EXPECT_TRUE(view->warningBlock()->isVisible());
    // The card keeps its place and size: the warning's line was kept for it.
    EXPECT_EQ(QRect(view->card()->mapTo(view, QPoint()), view->card()->size()), cardBefore);
    EXPECT_EQ(view->warningRow()->message(), message);
    EXPECT_EQ(view->warningRow()->messageText()->color().light, Palette::error.light);
    EXPECT_LT(view->warningRow()->mapTo(view, QPoint()).y(),
              view->startButton()->mapTo(view, QPoint()).y());

    // A new choice clears it.
    shell.chooser->answers = {shell.mark()};
    view->chooseSVGButton()->click();
    EXPECT_TRUE(view->warningBlock()->isHidden());
    QApplication::processEvents();
    EXPECT_EQ(QRect(view->card()->mapTo(view, QPoint()), view->card()->size()), cardBefore);
}

// The text is elided in the middle and held to two lines. At 260 pixels the long path keeps its
// head and its file name around an ellipsis and comes out shorter. At 2000 pixels, or for a short
// path, the text is shown whole.
TEST(LimitedText, CutsALongPathInTheMiddleToTwoLines) {
    const QString path = QStringLiteral(
        "/home/ada/Pictures/Exports/Clients/2026/Alpine Tourism Board/Summer campaign/Selects "
        "for print and web/Final round/Stamped copies/IMG_0001.jpg");
    const struct {
        QString text;
        int width;
        bool cut;
    } cases[] = {
        {path, 260, true},
        {path, 2000, false},
        {QStringLiteral("/short/path.svg"), 260, false},
    };
    for (const auto& c : cases) {
        LimitedText text(c.text, Font::body(), Palette::foreground, 2, Qt::ElideMiddle);
        const QString shown = text.shownText(c.width);
        // No case, cut or not, may take more than the two lines allowed.
        EXPECT_LE(text.lineCount(c.width), 2);
        if (!c.cut) {
            EXPECT_EQ(shown, c.text);
            continue;
        }
        EXPECT_EQ(text.lineCount(c.width), 2);
        ASSERT_TRUE(shown.contains(QStringLiteral("\u2026"))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/ada/Pictures"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("IMG_0001.jpg"))) << shown.toStdString();
        EXPECT_LT(shown.size(), c.text.size());
    }
}

// The dialog's centre must land within two pixels of the centre of the window it is placed over,
// for both a large and a small window. It may be wider than that window only up to its own minimum
// size hint.
TEST(FileDialogChooser, CentresTheDialogOverTheWindowAndFitsItsSizeColumn) {
    QWidget window;
    window.setGeometry(100, 80, 1360, 900);
    QWidget small;
    small.setGeometry(40, 30, 700, 420);
    for (QWidget* over : {&window, &small}) {
        QFileDialog dialog;
        // A widget dialog is used so that its details tree view, found by object name, exists to
        // inspect.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        FileDialogChooser::place(dialog, over);
        const QPoint offset = dialog.geometry().center() - over->frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 2);
        EXPECT_LE(dialog.width(), std::max(over->width(), dialog.minimumSizeHint().width()));
        auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(details, nullptr);
        // Section 1 of the details header, the size column, must fit its contents.
        EXPECT_EQ(details->header()->sectionResizeMode(1), QHeaderView::ResizeToContents);
    }
}

// A folder request gives a directory dialog that shows only folders, and a file request gives an
// existing-file dialog. Each is read-only unless the request allows creating folders. The prompt
// becomes the accept label and the message becomes the title. File types become a filter that
// matches both letter cases.
TEST(FileDialogChooser, SetsUpTheDialogForEachChooser) {
    test::TempDir dir;
    const QString start = QString::fromStdString(dir.path().string());
    const struct {
        ChooserRequest request;
        QFileDialog::FileMode mode;
        bool readOnly;
        QStringList filters;
    } cases[] = {
        {{.kind = ChooserRequest::Kind::folder,
          .prompt = "Choose",
          .message = "Choose the folder of photos to watermark.",
          .startFolder = start},
         QFileDialog::Directory,
         true,
         {}},
        {{.kind = ChooserRequest::Kind::file,
          .prompt = "Choose",
          .message = "Choose the SVG watermark.",
          .startFolder = start,
          .fileTypes = {"svg"}},
         QFileDialog::ExistingFile,
         true,
         {"SVG images (*.svg *.SVG)"}},
        {{.kind = ChooserRequest::Kind::folder,
          .prompt = "Choose",
          .message = "Choose where the stamped copies go.",
          .startFolder = start,
          .canCreateFolders = true},
         QFileDialog::Directory,
         false,
         {}},
    };
    for (const auto& c : cases) {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        FileDialogChooser::configure(dialog, c.request);
        EXPECT_EQ(dialog.fileMode(), c.mode);
        EXPECT_EQ(dialog.testOption(QFileDialog::ShowDirsOnly), c.mode == QFileDialog::Directory);
        EXPECT_EQ(dialog.testOption(QFileDialog::ReadOnly), c.readOnly);
        EXPECT_EQ(dialog.labelText(QFileDialog::Accept), QStringLiteral("Choose"));
        EXPECT_EQ(dialog.windowTitle(), c.request.message);
        EXPECT_EQ(dialog.directory().absolutePath(), QDir(start).absolutePath());
        // Folder requests carry no filters, so their filter list is left unchecked.
        if (!c.filters.isEmpty()) {
            EXPECT_EQ(dialog.nameFilters(), c.filters);
        }
    }
}
