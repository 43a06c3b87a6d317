// libvips comes first: GLib names a member "signals", which Qt defines as a keyword.
#include "support/PhotoFixtures.h"

#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/Updater.h"
#include "design/Button.h"
#include "design/FactChip.h"
#include "design/Font.h"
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
#include "platform/Appearance.h"
#include "platform/FileDialogChooser.h"
#include "platform/Revealer.h"
#include "platform/SystemAppearance.h"
#include "screens/DoneView.h"
#include "screens/Environment.h"
#include "screens/FilenameField.h"
#include "screens/HelpSheet.h"
#include "screens/ReviewView.h"
#include "screens/SetupView.h"
#include "screens/Stage.h"
#include "session/Session.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSettings>
#include <QTest>
#include <QTreeView>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::design;
namespace fs = std::filesystem;

namespace {

QString qpath(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// Answers the choosers from a script: an empty answer, or running out, cancels.
class ScriptedChooser : public Chooser {
public:
    std::optional<QString> choose(const ChooserRequest&) override {
        if (answers.empty()) {
            return std::nullopt;
        }
        QString answer = answers.front();
        answers.pop_front();
        return answer.isEmpty() ? std::nullopt : std::optional(answer);
    }
    std::deque<QString> answers;
};

// Remembers what it was asked to show instead of opening a file manager.
class FakeRevealer : public Revealer {
public:
    void reveal(const QString& path, Failed failed) override {
        revealed << path;
        if (fails && failed) {
            failed();
        }
    }
    QStringList revealed;
    bool fails = false;
};

const char* const markSVG = "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
                            "<rect width='20' height='10' fill='#fff'/></svg>";

// The window on a session of its own: a temporary settings store, a scripted chooser and a
// fake revealer. The help card is marked seen so that it never covers the screens.
struct Shell {
    Shell() {
        auto settings =
            std::make_unique<QSettings>(qpath(dir / "settings.ini"), QSettings::IniFormat);
        settings->setValue("helpSeen", true);
        store = settings.get();
        session = std::make_unique<Session>(
            Session::Services{.defaults = std::move(settings), .chooser = chooser});
        appearance = std::make_unique<AppearancePreference>(session->defaults(), system);
        environment = std::make_unique<Environment>(Environment{*session, *appearance, &revealer});
        window = std::make_unique<MainWindow>(*environment, updater);
    }
    ~Shell() {
        window.reset();
        QApplication::processEvents();
    }

    // Shown and active, so that the window's keys reach its default buttons.
    void show() {
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void pressReturn() { QTest::keyClick(window.get(), Qt::Key_Return); }

    SetupView* setup() const {
        return qobject_cast<SetupView*>(window->content()->currentScreen());
    }
    DoneView* done() const { return qobject_cast<DoneView*>(window->content()->currentScreen()); }

    // A folder of photos with the given names (and any other files), returned as a path.
    QString folder(const std::string& name, const std::vector<std::string>& photos,
                   const std::vector<std::string>& others = {}) const {
        fs::create_directories(dir / name);
        for (const auto& photo : photos) {
            test::writePhoto(test::solid(64, 48, {120, 120, 120}), dir / name / photo);
        }
        for (const auto& other : others) {
            dir.write(name + "/" + other, "not a photo");
        }
        return qpath(dir / name);
    }
    QString mark() const { return qpath(dir.write("mark.svg", markSVG)); }

    // Chooses a folder and the mark through the screen's buttons.
    void choose(const QString& photos) {
        chooser->answers = {photos, mark()};
        setup()->chooseFolderButton()->click();
        setup()->chooseSVGButton()->click();
    }

    test::TempDir dir;
    std::shared_ptr<ScriptedChooser> chooser = std::make_shared<ScriptedChooser>();
    FakeRevealer revealer;
    QSettings* store = nullptr;
    std::unique_ptr<Session> session;
    SystemAppearance system{ColorScheme::light};
    Updater updater;
    std::unique_ptr<AppearancePreference> appearance;
    std::unique_ptr<Environment> environment;
    std::unique_ptr<MainWindow> window;
};

QString tokens(const QString& example) {
    return QStringLiteral("Tokens {name}, {n}, {date}, {folder}. First photo becomes ") + example;
}

} // namespace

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
    EXPECT_EQ(view->filenameField()->text(), QStringLiteral("{name}"));
    EXPECT_EQ(view->filenameField()->placeholderText(), QStringLiteral("{name}"));
    EXPECT_EQ(view->tokenLine()->text(), tokens(QStringLiteral("DSC01234.jpg")));
    EXPECT_EQ(view->clashValue()->text(), QStringLiteral("Replace a file of the same name."));
    EXPECT_TRUE(view->warningBlock()->isHidden());
    EXPECT_FALSE(view->startButton()->isEnabled());
    EXPECT_EQ(view->startButton()->kind(), ButtonKind::primary);
}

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
    for (const auto& c : cases) {
        Shell shell;
        const QString photos = shell.folder("Trip", c.photos, c.others);
        shell.chooser->answers = {photos};
        shell.setup()->chooseFolderButton()->click();
        EXPECT_EQ(shell.setup()->photosValue()->text(), photos);
        EXPECT_FALSE(shell.setup()->photosNote()->isHidden());
        EXPECT_EQ(shell.setup()->photosNote()->text(), QString::fromLatin1(c.note));
    }
}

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
    shell.show();
    EXPECT_LT(view->useDefaultButton()->mapTo(view, QPoint()).x(),
              view->chooseOutputButton()->mapTo(view, QPoint()).x());

    view->useDefaultButton()->click();
    EXPECT_EQ(view->outputValue()->text(), byDefault);
    EXPECT_FALSE(view->outputNote()->isHidden());
    EXPECT_TRUE(view->useDefaultButton()->isHidden());
    EXPECT_FALSE(shell.store->contains("outputPath"));
}

TEST(SetupView, TypingAPatternUpdatesTheExampleOnEveryKeystroke) {
    Shell shell;
    shell.choose(shell.folder("Trip", {"IMG_7.jpg", "IMG_10.jpg"}));
    shell.show();
    SetupView* view = shell.setup();
    FilenameField* field = view->filenameField();
    EXPECT_LE(field->width(), 300);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(shell.session->namePattern(), QString());
    const QString typed = QStringLiteral("{folder}-{n}");
    for (qsizetype i = 0; i < typed.size(); ++i) {
        QTest::keyClick(field, typed.at(i).toLatin1());
        EXPECT_EQ(shell.session->namePattern(), typed.left(i + 1));
        EXPECT_EQ(view->tokenLine()->text(), tokens(shell.session->namingExample()));
    }
    EXPECT_EQ(view->tokenLine()->text(), tokens(QStringLiteral("Trip-01.jpg")));
    EXPECT_EQ(shell.store->value("namePattern").toString(), typed);
}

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
    EXPECT_EQ(shell.setup(), nullptr);
}

TEST(SetupView, ShowsTheMessageOfAFailedStartInRedAboveStart) {
    Shell shell;
    shell.choose(shell.folder("Trip", {"a.jpg"}));
    shell.session->setNamePattern(QStringLiteral("Trip {date}"));
    shell.show();
    SetupView* view = shell.setup();
    QApplication::processEvents();
    const QRect cardBefore(view->card()->mapTo(view, QPoint()), view->card()->size());
    view->startButton()->click();
    EXPECT_EQ(shell.session->phase(), Session::Phase::setup);
    const QString message = shell.session->setupMessage();
    ASSERT_FALSE(message.isEmpty());
    QApplication::processEvents();
    EXPECT_TRUE(view->warningBlock()->isVisible());
    // The card keeps its place and size: the warning's line was kept for it.
    EXPECT_EQ(QRect(view->card()->mapTo(view, QPoint()), view->card()->size()), cardBefore);
    EXPECT_EQ(view->warningRow()->message(), message);
    EXPECT_EQ(view->warningRow()->messageText()->color().light, Palette::statusRed.light);
    EXPECT_LT(view->warningRow()->mapTo(view, QPoint()).y(),
              view->startButton()->mapTo(view, QPoint()).y());

    // A new choice clears it.
    shell.chooser->answers = {shell.mark()};
    view->chooseSVGButton()->click();
    EXPECT_TRUE(view->warningBlock()->isHidden());
    QApplication::processEvents();
    EXPECT_EQ(QRect(view->card()->mapTo(view, QPoint()), view->card()->size()), cardBefore);
}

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
        LimitedText text(c.text, Font::body(), Palette::ink, 2, Qt::ElideMiddle);
        const QString shown = text.shownText(c.width);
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

TEST(DoneView, CountsUpAsTheLastCopiesAreWrittenAndThenRevealsTheFolder) {
    Shell shell;
    shell.choose(shell.folder("Trip", {"a.jpg", "b.jpg", "c.jpg"}));
    shell.show();
    shell.session->start();
    ASSERT_EQ(shell.session->phase(), Session::Phase::review);
    for (int i = 0; i < 3; ++i) {
        shell.session->stampAndAdvance();
    }
    // No report has come back yet: they arrive on the main thread, which has not run since.
    ASSERT_EQ(shell.session->phase(), Session::Phase::done);
    ASSERT_EQ(shell.session->pendingWrites(), 3);
    DoneView* view = shell.done();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->card()->width(), 560);
    EXPECT_EQ(view->writtenNumber()->text(), QStringLiteral("0"));
    EXPECT_EQ(view->ofTotal()->text(), QStringLiteral("of 3"));
    EXPECT_TRUE(view->whereText()->isHidden());
    EXPECT_FALSE(view->pendingRow()->isHidden());
    EXPECT_EQ(view->pendingText()->text(), QStringLiteral("Writing the last 3"));
    EXPECT_TRUE(view->spinner()->isVisible());
    EXPECT_FALSE(view->revealButton()->isEnabled());
    shell.pressReturn();
    EXPECT_TRUE(shell.revealer.revealed.isEmpty());

    shell.session->waitUntilIdle();
    ASSERT_EQ(shell.done(), view);
    EXPECT_EQ(view->writtenNumber()->text(), QStringLiteral("3"));
    EXPECT_TRUE(view->pendingRow()->isHidden());
    EXPECT_FALSE(view->whereText()->isHidden());
    const QString output = qpath(shell.dir / "Trip watermarked");
    EXPECT_EQ(view->whereText()->text(), QStringLiteral("Stamped copies are in ") + output + ".");
    EXPECT_TRUE(view->errorRow()->parentWidget()->isHidden());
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
    EXPECT_EQ(view->revealProblem()->messageText()->color().light, Palette::statusRed.light);
    EXPECT_TRUE(view->whereText()->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(view->whereText()->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    // A later try that works takes the message away.
    shell.revealer.fails = false;
    shell.pressReturn();
    EXPECT_TRUE(view->revealProblem()->parentWidget()->isHidden());
}

TEST(DoneView, TellsAWriteErrorInRedAndKeepsTheRest) {
    Shell shell;
    const QString photos = shell.folder("Trip", {"a.jpg"});
    shell.dir.write("Trip/b.jpg", "not a JPEG at all");
    shell.choose(photos);
    shell.session->start();
    ASSERT_EQ(shell.session->phase(), Session::Phase::review);
    shell.session->stampAndAdvance();
    shell.session->stampAndAdvance();
    shell.session->waitUntilIdle();
    ASSERT_EQ(shell.session->phase(), Session::Phase::done);
    DoneView* view = shell.done();
    ASSERT_NE(view, nullptr);
    const QString error = shell.session->errorMessage();
    ASSERT_TRUE(error.startsWith(QStringLiteral("b.jpg: "))) << error.toStdString();
    EXPECT_FALSE(view->errorRow()->parentWidget()->isHidden());
    EXPECT_EQ(view->errorRow()->message(), error);
    EXPECT_EQ(view->writtenNumber()->text(), QStringLiteral("1"));
    EXPECT_EQ(view->ofTotal()->text(), QStringLiteral("of 2"));
    EXPECT_FALSE(view->whereText()->isHidden());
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
        shell.session->skip();
        ASSERT_EQ(shell.session->phase(), Session::Phase::done);
        DoneView* view = shell.done();
        ASSERT_NE(view, nullptr);
        (back ? view->backButton() : view->doneButton())->click();
        if (back) {
            EXPECT_EQ(shell.session->phase(), Session::Phase::review);
            EXPECT_EQ(shell.session->index(), 1);
        } else {
            EXPECT_EQ(shell.session->phase(), Session::Phase::setup);
            ASSERT_NE(shell.setup(), nullptr);
            EXPECT_EQ(shell.setup()->photosValue()->text(), qpath(shell.dir / "Trip"));
        }
    }
}

// What on `root` is not shown whole: a control or label narrower than its text needs, wrapped
// text shorter than its lines, or one of the texts that may not be cut (`whole`) cut.
QStringList cutTexts(const QWidget* root, const QList<const design::LimitedText*>& whole) {
    QStringList cut;
    const auto name = [](const QWidget* w, const QString& text) {
        return QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(" \"") + text +
               QStringLiteral("\" ") + QString::number(w->width()) + u'x' +
               QString::number(w->height()) + QStringLiteral(" of ") +
               QString::number(w->sizeHint().width()) + u'x' +
               QString::number(w->sizeHint().height());
    };
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root)) {
            continue;
        }
        if (qobject_cast<const design::Button*>(w) || qobject_cast<const design::Segmented*>(w) ||
            qobject_cast<const design::Label*>(w) || qobject_cast<const design::FactChip*>(w) ||
            qobject_cast<const design::ReadoutChip*>(w) ||
            qobject_cast<const design::NumberLabel*>(w)) {
            if (w->width() < w->sizeHint().width() || w->height() < w->sizeHint().height()) {
                cut << name(w, w->property("text").toString() + w->accessibleName());
            }
        } else if (const auto* label = qobject_cast<const QLabel*>(w)) {
            const bool fits = label->wordWrap()
                                  ? label->height() >= label->heightForWidth(label->width())
                                  : label->width() >= label->sizeHint().width();
            if (!fits) {
                cut << name(w, label->text());
            }
        }
    }
    for (const design::LimitedText* text : whole) {
        if (text->shownText() != text->text()) {
            cut << name(text, text->shownText());
        }
    }
    return cut;
}

TEST(Screens, ShowTheirTextWholeAtTheLeastAndTheDefaultSize) {
    for (const QSize size : {MainWindow::minimumContentSize, MainWindow::defaultSize}) {
        SCOPED_TRACE(size.width());
        Shell shell;
        shell.show();
        const auto settle = [&] {
            shell.window->resize(size.width(),
                                 size.height() + shell.window->menuBar()->sizeHint().height());
            QApplication::processEvents();
            QApplication::processEvents();
            ASSERT_EQ(shell.window->content()->size(), size);
        };
        const auto expectWhole = [](const QWidget* screen,
                                    const QList<const design::LimitedText*>& whole) {
            const QStringList cut = cutTexts(screen, whole);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
        };

        // Setup with every row filled, a long pattern and the warning of a refused start.
        shell.choose(shell.folder("Summer in the Dolomites", {"DSC01870.jpg", "DSC01871.jpg"}));
        shell.session->setNamePattern(QStringLiteral("Dolomites {folder} {date}"));
        shell.setup()->startButton()->click();
        settle();
        SetupView* setup = shell.setup();
        ASSERT_NE(setup, nullptr);
        ASSERT_FALSE(setup->warningBlock()->isHidden());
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
        shell.session->setSnap(Session::SnapMode::grid);
        shell.session->waitUntilIdle();
        settle();
        auto* review = qobject_cast<ReviewView*>(shell.window->content()->currentScreen());
        ASSERT_NE(review, nullptr);
        expectWhole(review, {review->stage()->hint()});

        // Done.
        shell.session->stampAndAdvance();
        shell.session->stampAndAdvance();
        shell.session->waitUntilIdle();
        settle();
        ASSERT_NE(shell.done(), nullptr);
        expectWhole(shell.done(), {});
    }
}

TEST(FileDialogChooser, CentresTheDialogOverTheWindowAndFitsItsSizeColumn) {
    QWidget window;
    window.setGeometry(100, 80, 1360, 900);
    QWidget small;
    small.setGeometry(40, 30, 700, 420);
    for (QWidget* over : {&window, &small}) {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        FileDialogChooser::place(dialog, over);
        const QPoint offset = dialog.geometry().center() - over->frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 2);
        EXPECT_LE(dialog.width(), std::max(over->width(), dialog.minimumSizeHint().width()));
        auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(details->header()->sectionResizeMode(1), QHeaderView::ResizeToContents);
    }
}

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
        if (!c.filters.isEmpty()) {
            EXPECT_EQ(dialog.nameFilters(), c.filters);
        }
    }
}
