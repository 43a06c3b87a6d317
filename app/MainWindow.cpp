/*
 * Builds the one main window and wires its menus to the session, the editor, the appearance
 * preference and the updater. The content sits in a scroll area that scrolls rather than squeezes
 * it. A help sheet opens and closes as the session's showHelp flag changes. placement is a pure
 * function of a saved rectangle and the screens' areas; placeOnScreen feeds it from the screens
 * and the settings store, and closeEvent writes the geometry back. The least window size is the
 * content's least size plus the menu bar's height when that bar is drawn inside the window.
 * Whenever the window moves to another screen, that least size is capped to the new screen.
 */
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
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace orvane {
namespace {

// Where the window was when last closed: its frame's position and its size.
const QString geometryKey = QStringLiteral("windowGeometry");

// Keeps the content at its least size in a window held smaller by a small screen: the content
// scrolls rather than being squeezed. The keys stay the content's; none of them scroll.
class ContentRoom : public QScrollArea {
public:
    explicit ContentRoom(QWidget* content) {
        setFrameShape(QFrame::NoFrame);
        // Tab never stops on the scroll area itself, only on the content's own widgets.
        setFocusPolicy(Qt::NoFocus);
        setWidgetResizable(true);
        setWidget(content);
        // The content paints the window's background.
        viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
    }

protected:
    // An ignored key press goes on to the window instead of scrolling the view on arrow or page
    // keys.
    void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
};

// This is the shared area in pixels, or 0 when the rectangles don't meet. It is 64-bit because
// width times height of large rectangles can exceed int. Example: two 100x100 rectangles at (0,0)
// and (50,50) share 50x50, which is 2500.
qint64 overlap(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64{common.width()} * common.height();
}

} // namespace

MainWindow::MainWindow(Environment& environment, Updater& updater, QWidget* parent)
    : QMainWindow(parent)
    , environment_(environment)
    , content_(new ContentView(environment)) {
    setWindowTitle(QStringLiteral("Orvane"));
    setObjectName(QStringLiteral("main"));
    // With widgetResizable the content follows the window's size but not below its minimum. A
    // window smaller than that minimum scrolls the content.
    setCentralWidget(new ContentRoom(content_));
    content_->setMinimumSize(minimumContentSize);
    resize(defaultSize);
    buildMenus(updater);
    // This is set after buildMenus, because leastSize counts the height of the bar those menus
    // fill.
    setMinimumSize(leastSize());

    Session& session = environment_.session;
    connect(content_, &ContentView::firstShown, this, [this, &session] {
        // This runs on the content's first show. It installs the session's key monitor and brings
        // the new window to the front.
        session.installKeyMonitor();
        raise();
        activateWindow();
        // The card of a first launch, once the window it sits over is up.
        QTimer::singleShot(0, this, &MainWindow::showHelpIfAsked);
    });
    // Later changes of the flag open or close the sheet through the same method.
    connect(&session, &Session::showHelpChanged, this, &MainWindow::showHelpIfAsked);
}

MainWindow::~MainWindow() = default;

HelpSheet* MainWindow::helpSheet() const {
    return help_.data();
}

// ---- On the screen

QSize MainWindow::leastSize() const {
    // A native menu bar lies outside the window and adds nothing. Otherwise the bar's hinted
    // height goes under the content's least size.
    const QMenuBar* bar = menuBar();
    const int menu = bar->isNativeMenuBar() ? 0 : bar->sizeHint().height();
    return minimumContentSize + QSize(0, menu);
}

// Example: one area of 1920x1080 and a saved rectangle at (1800,900) of 1200x800. They overlap, so
// that area is kept. The size stays 1200x800. x becomes clamp(1800, 0, 720) = 720 and y becomes
// clamp(900, 0, 280) = 280.
QRect MainWindow::placement(const std::optional<QRect>& saved, QSize wanted, QSize least,
                            const QList<QRect>& areas, qsizetype primary) {
    const bool hasSaved = saved && saved->isValid();
    if (areas.isEmpty()) {
        // With no screens reported, there is no area to fit into. The saved rectangle is used as
        // it is, or the wanted size at the origin.
        return hasSaved ? *saved : QRect(QPoint(0, 0), wanted);
    }
    // This starts from the primary's area, or the first area when primary is out of range. If the
    // rectangle overlaps no area at all, this one stays.
    QRect area = areas.value(primary, areas.first());
    QRect rect = hasSaved ? *saved : QRect(QPoint(0, 0), wanted);
    if (!hasSaved) {
        rect.moveCenter(area.center());
    }
    qint64 most = 0;
    // Only a strictly larger overlap replaces the choice, so among equal overlaps the area earlier
    // in the list wins.
    for (const QRect& candidate : areas) {
        if (const qint64 shared = overlap(candidate, rect); shared > most) {
            most = shared;
            area = candidate;
        }
    }
    // least is cut to the area first, so a screen smaller than least still gets a window no larger
    // than itself. Example: area 1024x600, size 1200x800, least 900x700 gives 1024x600.
    const QSize size = rect.size().boundedTo(area.size()).expandedTo(least.boundedTo(area.size()));
    // size is at most the area's size, so the upper bound is never below area.left() and the
    // clamp's range is valid. The same holds for y.
    const int x = std::clamp(rect.x(), area.left(), area.left() + area.width() - size.width());
    const int y = std::clamp(rect.y(), area.top(), area.top() + area.height() - size.height());
    return {QPoint(x, y), size};
}

void MainWindow::placeOnScreen() {
    QList<QRect> areas;
    qsizetype primary = 0;
    // primary records the primary screen's index in areas, the form placement expects.
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == QGuiApplication::primaryScreen()) {
            primary = areas.size();
        }
        areas.append(screen->availableGeometry());
    }
    // A stored value of another type, as from a damaged store, is none.
    const QVariant stored = environment_.session.defaults().value(geometryKey);
    // Only a stored QRect counts. Any other stored type leaves saved empty, as if nothing had been
    // stored.
    const std::optional<QRect> saved =
        stored.userType() == QMetaType::QRect ? std::optional(stored.toRect()) : std::nullopt;
    const QRect placed = placement(saved, defaultSize, leastSize(), areas, primary);
    // The minimum is cut to the placed size, so a screen smaller than the least size can still
    // hold the window.
    setMinimumSize(leastSize().boundedTo(placed.size()));
    resize(placed.size());
    move(placed.topLeft());
}

void MainWindow::holdLeastToScreen() {
    // A window with no screen yet keeps the uncapped least size.
    const QScreen* screen = this->screen();
    setMinimumSize(screen ? leastSize().boundedTo(screen->availableGeometry().size())
                          : leastSize());
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (QWindow* handle = windowHandle()) {
        // showEvent runs on every show. UniqueConnection keeps repeated shows from adding
        // duplicate connections.
        connect(handle, &QWindow::screenChanged, this, &MainWindow::holdLeastToScreen,
                Qt::UniqueConnection);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Geometry is stored only for a normal window, so a maximized, full-screen or minimized state
    // is never restored as a normal window's size. pos() is the frame's position, which move() in
    // placeOnScreen takes back.
    if (!isMaximized() && !isFullScreen() && !isMinimized()) {
        environment_.session.defaults().setValue(geometryKey, QRect(pos(), size()));
    }
    QMainWindow::closeEvent(event);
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
    // Undo and redo go to the session. Their enabled state starts from the editor and then follows
    // its signals. The action is the context of each connection, so the connection ends with the
    // action.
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
    // Each appearance choice is a checkable action whose data holds the raw value that the
    // preference stores.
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
    // Picking a choice stores its raw value. The check marks are then redrawn from storedChanged,
    // not from the click.
    connect(appearance_, &QActionGroup::triggered, this,
            [&preference](QAction* action) { preference.store(action->data().toString()); });
    connect(&preference, &AppearancePreference::storedChanged, this,
            &MainWindow::showAppearanceChoice);
    // This shows the choice stored before the window was built.
    showAppearanceChoice();

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    // The action only raises the session's flag. showHelpIfAsked reacts to it through
    // showHelpChanged.
    help_action_ = help->addAction(QStringLiteral("Orvane Help"), this,
                                   [&session] { session.setShowHelp(true); });
    help_action_->setShortcuts(
        {QKeySequence(Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::Key_Question)});
    // Moved to the application menu on macOS, after About.
    checkForUpdates_ = help->addAction(QStringLiteral("Check for Updates\u2026"), &updater,
                                       &Updater::checkForUpdates);
    checkForUpdates_->setMenuRole(QAction::ApplicationSpecificRole);
    // The command starts in the updater's current state and then follows canCheckChanged. With no
    // framework it stays disabled.
    checkForUpdates_->setEnabled(updater.canCheck());
    connect(&updater, &Updater::canCheckChanged, checkForUpdates_, &QAction::setEnabled);
}

void MainWindow::showAppearanceChoice() {
    const QString stored = environment_.appearance.stored();
    // Exactly one action is checked when the stored text equals one choice's raw value, and none
    // otherwise.
    for (QAction* action : appearance_->actions()) {
        action->setChecked(action->data().toString() == stored);
    }
}

void MainWindow::showHelpIfAsked() {
    Session& session = environment_.session;
    // When the flag is off, an open sheet is closed through reject, and its finished signal runs
    // as for any other close.
    if (!session.showHelp()) {
        if (help_) {
            help_->reject();
        }
        return;
    }
    // A sheet that is already open is kept, so repeated requests never stack sheets.
    if (help_) {
        return;
    }
    // A sheet over the content; the menu bar stays in reach.
    help_ = new HelpSheet(session, content_);
    // Deleted on close; help_ is a QPointer and becomes null then, so the next request builds a
    // new sheet.
    help_->setAttribute(Qt::WA_DeleteOnClose);
    // However the card goes away, the session no longer asks for it.
    connect(help_, &HelpSheet::finished, this, [&session] { session.setShowHelp(false); });
    help_->open();
}

} // namespace orvane
