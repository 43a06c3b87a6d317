#include "app/MainWindow.h"

#include "app/ContentView.h"
#include "app/Updater.h"
#include "platform/Appearance.h"
#include "screens/Environment.h"
#include "screens/HelpSheet.h"
#include "session/Session.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenuBar>
#include <QTimer>

namespace orvane {

MainWindow::MainWindow(Environment& environment, Updater& updater, QWidget* parent)
    : QMainWindow(parent)
    , environment_(environment)
    , content_(new ContentView(environment)) {
    setWindowTitle(QStringLiteral("Orvane"));
    setObjectName(QStringLiteral("main"));
    setCentralWidget(content_);
    content_->setMinimumSize(minimumContentSize);
    resize(defaultSize);
    buildMenus(updater);

    Session& session = environment_.session;
    connect(content_, &ContentView::firstShown, this, [this, &session] {
        session.installKeyMonitor();
        raise();
        activateWindow();
        // The card of a first launch, once the window it sits over is up.
        QTimer::singleShot(0, this, &MainWindow::showHelpIfAsked);
    });
    connect(&session, &Session::showHelpChanged, this, &MainWindow::showHelpIfAsked);
}

MainWindow::~MainWindow() = default;

HelpSheet* MainWindow::helpSheet() const {
    return help_.data();
}

void MainWindow::buildMenus(Updater& updater) {
    Session& session = environment_.session;
    QMenuBar* bar = menuBar();

#ifndef Q_OS_MACOS
    // No New command: the one window is all there is. Quit has its usual place on Linux and
    // Windows; on macOS it lives in the application menu already.
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    QAction* quit = file->addAction(QStringLiteral("&Quit"), qApp, &QApplication::quit);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
#endif

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    undo_ = edit->addAction(QStringLiteral("Undo"), &session, &Session::undo);
    undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo_ = edit->addAction(QStringLiteral("Redo"), &session, &Session::redo);
    redo_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    PlacementEditor& editor = session.editor();
    undo_->setEnabled(editor.canUndo());
    redo_->setEnabled(editor.canRedo());
    connect(&editor, &PlacementEditor::canUndoChanged, undo_,
            [this, &editor] { undo_->setEnabled(editor.canUndo()); });
    connect(&editor, &PlacementEditor::canRedoChanged, redo_,
            [this, &editor] { redo_->setEnabled(editor.canRedo()); });

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    QMenu* picker = view->addMenu(QStringLiteral("Appearance"));
    appearance_ = new QActionGroup(this);
    // Optional: a stored text that is none of the choices selects none of them.
    appearance_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const Appearance choice : allAppearances) {
        QAction* action = picker->addAction(menuLabel(choice));
        action->setCheckable(true);
        action->setData(rawValue(choice));
        appearance_->addAction(action);
    }
    AppearancePreference& preference = environment_.appearance;
    connect(appearance_, &QActionGroup::triggered, this,
            [&preference](QAction* action) { preference.store(action->data().toString()); });
    connect(&preference, &AppearancePreference::storedChanged, this,
            &MainWindow::showAppearanceChoice);
    showAppearanceChoice();

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help_action_ = help->addAction(QStringLiteral("Orvane Help"), this,
                                   [&session] { session.setShowHelp(true); });
    help_action_->setShortcuts(
        {QKeySequence(Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::Key_Question)});
    // Moved to the application menu on macOS, after About.
    checkForUpdates_ = help->addAction(QStringLiteral("Check for Updates\u2026"), &updater,
                                       &Updater::checkForUpdates);
    checkForUpdates_->setMenuRole(QAction::ApplicationSpecificRole);
    checkForUpdates_->setEnabled(updater.canCheck());
    connect(&updater, &Updater::canCheckChanged, checkForUpdates_, &QAction::setEnabled);
}

void MainWindow::showAppearanceChoice() {
    const QString stored = environment_.appearance.stored();
    for (QAction* action : appearance_->actions()) {
        action->setChecked(action->data().toString() == stored);
    }
}

void MainWindow::showHelpIfAsked() {
    Session& session = environment_.session;
    if (!session.showHelp()) {
        if (help_) {
            help_->reject();
        }
        return;
    }
    if (help_) {
        return;
    }
    // A sheet over the content; the menu bar stays in reach.
    help_ = new HelpSheet(session, content_);
    help_->setAttribute(Qt::WA_DeleteOnClose);
    // However the card goes away, the session no longer asks for it.
    connect(help_, &HelpSheet::finished, this, [&session] { session.setShowHelp(false); });
    help_->open();
}

} // namespace orvane
