#pragma once

#include <QMainWindow>
#include <QPointer>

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
    static constexpr QSize defaultSize{1360, 900};
    static constexpr QSize minimumContentSize{1120, 760};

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

private:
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
