#pragma once

#include "screens/WindowMetrics.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <optional>

class QAction;
class QActionGroup;

namespace orvane {

class ContentView;
class HelpSheet;
class Updater;
struct Environment;

// The one window: the content of the session's phase, the menu bar, and the help card shown
// over it while the session asks for it.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize defaultSize = window::defaultContent;
    static constexpr QSize minimumContentSize = window::leastContent;

    MainWindow(Environment& environment, Updater& updater, QWidget* parent = nullptr);
    ~MainWindow() override;

    ContentView* content() const { return content_; }
    // The help card while it is shown.
    HelpSheet* helpSheet() const;

    QAction* undoAction() const { return undo_; }
    QAction* redoAction() const { return redo_; }
    QAction* helpAction() const { return help_action_; }
    QAction* checkForUpdatesAction() const { return checkForUpdates_; }
    QActionGroup* appearanceGroup() const { return appearance_; }

    // Where a window of `wanted` size opens on screens with these available areas: at
    // `saved` when there is one, otherwise centred on the primary screen's area. It is brought
    // wholly inside the area it overlaps most (the primary's when it overlaps none), no larger
    // than that area, and no smaller than `least` where the area has room.
    static QRect placement(const std::optional<QRect>& saved, QSize wanted, QSize least,
                           const QList<QRect>& areas, qsizetype primary);
    // Opens at the geometry the window had when last closed, or the default size, inside the
    // screen; the least size is held to the screen, the content beyond it scrolling.
    void placeOnScreen();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QSize leastSize() const;
    void holdLeastToScreen();

    void buildMenus(Updater& updater);
    void showAppearanceChoice();
    void showHelpIfAsked();

    Environment& environment_;
    ContentView* content_;
    QPointer<HelpSheet> help_;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* help_action_ = nullptr;
    QAction* checkForUpdates_ = nullptr;
    QActionGroup* appearance_ = nullptr;
};

} // namespace orvane
