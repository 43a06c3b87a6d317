// The two waits a user feels most: from launching the program to its first window on the
// screen, and from Start to the first photo on the stage for a 24 MP JPEG.
// - Launch: the built program, started again and again on a private X server (Xvfb) with a
//   fresh settings folder, until a visible window is titled Orvane; found by polling xdotool
//   every few milliseconds, which adds up to that much.
// - Start: in this process, offscreen, the window's content at 1360 by 900 on a folder of one
//   24 MP JPEG; from Start until the stage has painted the photo, a new session each time.
// Goals: 0.5 s and 0.3 s. Usage: bench_launch [runs]
// First: GLib, under libvips, has members named like a Qt keyword.
#include "support/PhotoFixtures.h"

#include "e2e/VirtualDisplay.h"
#include "support/TempDir.h"

#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "design/Theme.h"
#include "platform/Appearance.h"
#include "platform/SystemAppearance.h"
#include "screens/Environment.h"
#include "screens/ReviewView.h"
#include "screens/Stage.h"
#include "screens/StageArea.h"
#include "session/Session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void print(const char* what, const std::vector<double>& ms, double goal) {
    if (ms.empty()) {
        std::printf("%-44s no figure\n", what);
        return;
    }
    std::printf("%-44s n=%2zu median %6.0f ms  min %6.0f  max %6.0f  (goal %.0f ms)\n", what,
                ms.size(), median(ms), *std::min_element(ms.begin(), ms.end()),
                *std::max_element(ms.begin(), ms.end()), goal);
}

// Milliseconds from starting the program to its window being visible, or a negative number.
double launchOnce(const orvane::test::VirtualDisplay& display) {
    orvane::test::TempDir home;
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString(home.path().string()));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    app.setProcessEnvironment(environment);
    app.setStandardOutputFile(QProcess::nullDevice());
    app.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    app.start(QStringLiteral(ORVANE_APP_PROGRAM), {});
    double shown = -1;
    while (clock.elapsed() < 20000 && app.state() != QProcess::NotRunning) {
        if (display.hasWindow(QStringLiteral("^Orvane$"))) {
            shown = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            break;
        }
        QThread::msleep(2);
    }
    app.kill();
    app.waitForFinished(5000);
    return shown;
}

// Milliseconds from Start to the stage's first paint of the photo, or a negative number.
double startOnce(const fs::path& folder, const fs::path& mark) {
    orvane::test::TempDir dir;
    auto settings = std::make_unique<QSettings>(
        QString::fromStdString((dir / "settings.ini").string()), QSettings::IniFormat);
    settings->setValue("helpSeen", true);
    settings->setValue("folderPath", QString::fromStdString(folder.string()));
    settings->setValue("svgPath", QString::fromStdString(mark.string()));
    settings->setValue("outputPath", QString::fromStdString((dir / "out").string()));
    orvane::Session session({.defaults = std::move(settings)});
    orvane::SystemAppearance system{orvane::design::ColorScheme::light};
    orvane::AppearancePreference appearance(session.defaults(), system);
    orvane::Environment environment{session, appearance};
    orvane::ContentView content(environment);
    content.resize(orvane::MainWindow::defaultSize);
    content.show();
    QApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    session.start();
    double shown = -1;
    while (clock.elapsed() < 20000) {
        QApplication::processEvents();
        auto* review = qobject_cast<orvane::ReviewView*>(content.currentScreen());
        if (review && !session.queue().preview().empty()) {
            // The frame that puts the photo on the screen.
            review->stage()->area()->repaint();
            shown = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            break;
        }
        QThread::usleep(200);
    }
    session.queue().waitUntilIdle();
    return shown;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qapp(argc, argv);
    orvane::design::Theme::instance().installPalette();
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 7;

    std::vector<double> launches;
    if (orvane::test::VirtualDisplay::available()) {
        orvane::test::VirtualDisplay display(QSize(1600, 1000));
        if (display.started()) {
            launchOnce(display); // the first start fills the disk cache
            for (int i = 0; i < runs; ++i) {
                if (const double ms = launchOnce(display); ms >= 0) {
                    launches.push_back(ms);
                }
            }
        }
    }
    print("launch to the first window shown", launches, 500);

    orvane::test::TempDir dir;
    const fs::path folder = dir / "Trip";
    fs::create_directories(folder);
    orvane::test::writePhoto(orvane::test::photoLike(6000, 4000), folder / "photo.jpg");
    const fs::path mark = dir / "mark.svg";
    std::ofstream(mark) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"80\">"
                           "<circle cx=\"40\" cy=\"40\" r=\"36\" fill=\"white\"/></svg>";
    std::vector<double> starts;
    startOnce(folder, mark);
    for (int i = 0; i < runs; ++i) {
        if (const double ms = startOnce(folder, mark); ms >= 0) {
            starts.push_back(ms);
        }
    }
    print("Start to the first photo on the stage (24 MP)", starts, 300);
    return 0;
}
