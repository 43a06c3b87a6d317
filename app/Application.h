#pragma once

#include <memory>

namespace orvane {

class AppearancePreference;
class DesktopRevealer;
class MainWindow;
class Session;
class SystemAppearance;
class Updater;
struct Environment;

// Everything the running application is made of, built in the order the parts need each
// other: the desktop's appearance read before the look replaces the platform's palette, the
// one session on the user's settings, the updater hook, the appearance preference, and the
// window on all of them. Needs the QApplication, named by Identity.
class Application {
public:
    Application();
    ~Application();

    Session& session() { return *session_; }
    MainWindow& window() { return *window_; }

    // Shows the window, runs until the application quits and writes the copies still queued.
    int run();

private:
    std::unique_ptr<SystemAppearance> system_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<Updater> updater_;
    std::unique_ptr<AppearancePreference> appearance_;
    std::unique_ptr<DesktopRevealer> revealer_;
    std::unique_ptr<Environment> environment_;
    std::unique_ptr<MainWindow> window_;
};

} // namespace orvane
