#pragma once

// libvips comes first: GLib names a member "signals", which Qt defines as a keyword.
#include "support/PhotoFixtures.h"

#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/Updater.h"
#include "design/Button.h"
#include "platform/Appearance.h"
#include "platform/Revealer.h"
#include "platform/SystemAppearance.h"
#include "screens/DoneView.h"
#include "screens/Environment.h"
#include "screens/SetupView.h"
#include "session/Session.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

// The main window on a session of its own, for the tests of the setup and done screens.
namespace orvane::test {

namespace fs = std::filesystem;

inline QString qpath(const fs::path& p) {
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

inline const char* const markSVG = "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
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
    SystemAppearance system{design::ColorScheme::light};
    Updater updater;
    std::unique_ptr<AppearancePreference> appearance;
    std::unique_ptr<Environment> environment;
    std::unique_ptr<MainWindow> window;
};

} // namespace orvane::test
