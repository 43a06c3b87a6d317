/*
 * Lists the gallery's screenshots. Each Shot pairs a name with a function that builds the widget,
 * and a size. The widgets draw on runs held as function statics, each one a session on its own
 * settings file in a temporary folder. So no shot touches the user's settings, and each run is
 * made once per process, on its first use. The chosen, refused and review runs write settings and
 * files before their session is built. The refused and review runs also start their session once.
 */
#include "app/gallery/Gallery.h"

#include "app/Appearance.h"
#include "app/ContentView.h"
#include "app/Environment.h"
#include "app/HeaderButtons.h"
#include "app/MainWindow.h"
#include "app/SystemAppearance.h"
#include "app/Updater.h"
#include "screens/DoneView.h"
#include "screens/HelpSheet.h"
#include "screens/SetupView.h"
#include "screens/Stage.h"
#include "session/Session.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>

namespace orvane::gallery {
namespace {

// A session on a settings store of its own, never the user's, kept for the whole rendering.
struct Run {
    // The session is built from a lambda inside the initializer list. That lambda uses dir, which
    // is declared first and so already exists. prepare writes into the store and the folder before
    // the Session reads them.
    explicit Run(const std::function<void(QSettings&, const QDir&)>& prepare = {})
        : session([&] {
            Session::Services services;
            services.defaults =
                std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
            if (prepare) {
                prepare(*services.defaults, QDir(dir.path()));
            }
            return services;
        }()) {}

    // The folder, and the settings file inside it, are removed when the Run is destroyed. As a
    // static, that happens at the end of the process.
    QTemporaryDir dir;
    Session session;
    // The system appearance is fixed to light, so shots do not depend on the desktop they are made
    // on.
    SystemAppearance system{ColorScheme::light};
    // Follows the theme the gallery sets; stores nothing, so it never forces one.
    AppearancePreference appearance{session.defaults(), system};
    Updater updater;
    Environment environment{session, appearance};
};

Run& run() {
    // This is made on the first call and shared by every shot that uses the plain run.
    static Run r;
    return r;
}

// A folder "Summer in the Dolomites" of three photos, a mark, and a custom output folder deep
// enough for its path to need cutting.
void chosen(QSettings& settings, const QDir& dir) {
    const QString photos = dir.filePath(QStringLiteral("Summer in the Dolomites"));
    QDir().mkpath(photos);
    // Three small grey images, each saved in the format its suffix names.
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(Qt::gray);
    for (const char* name : {"DSC01870.png", "DSC01871.png", "DSC01872.png"}) {
        image.save(QDir(photos).filePath(QString::fromLatin1(name)));
    }
    const QString mark = dir.filePath(QStringLiteral("orvane-mark.svg"));
    QFile file(mark);
    // If the file cannot be opened, nothing is written, but svgPath still names it below.
    if (file.open(QIODevice::WriteOnly)) {
        file.write("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
                   "<rect width='20' height='10' fill='#fff'/></svg>");
    }
    settings.setValue("folderPath", photos);
    settings.setValue("svgPath", mark);
    settings.setValue("outputPath",
                      dir.filePath(QStringLiteral(
                          "Exports/Clients/2026/Alpine Tourism Board/Summer campaign/Selects for "
                          "print and web/Stamped copies, final round")));
    settings.setValue("namePattern", QStringLiteral("{folder}-{n}"));
    settings.setValue("clashPolicy", QStringLiteral("keepBoth"));
}

Run& chosenRun() {
    // This run has the choices written by chosen.
    static Run r(chosen);
    return r;
}

// The same choices with a pattern that start refuses, so that its message shows.
Run& refusedRun() {
    static Run r([](QSettings& settings, const QDir& dir) {
        chosen(settings, dir);
        settings.remove("outputPath");
        settings.setValue("namePattern", QStringLiteral("Dolomites {date}"));
    });
    // The comma expression calls start once, when the static is first initialised. The bool only
    // carries that one call.
    static const bool started = (r.session.start(), true);
    (void)started;
    return r;
}

// In review on the same choices, over photos with a gradient to show the mark on.
Run& reviewRun() {
    static Run r([](QSettings& settings, const QDir& dir) {
        chosen(settings, dir);
        settings.remove("outputPath");
        // These gradient images replace the grey photos that chosen wrote under the same names.
        QImage image(900, 600, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient sky(0, 0, 900, 600);
        sky.setColorAt(0, QColor(0x3a, 0x5a, 0x80));
        sky.setColorAt(1, QColor(0xd8, 0xc0, 0x90));
        painter.fillRect(image.rect(), sky);
        painter.end();
        const QDir photos(dir.filePath(QStringLiteral("Summer in the Dolomites")));
        for (const char* name : {"DSC01870.png", "DSC01871.png", "DSC01872.png"}) {
            image.save(photos.filePath(QString::fromLatin1(name)));
        }
    });
    // The session is started and then waited on until idle, once, before the first shot that uses
    // this run.
    static const bool started = (r.session.start(), r.session.waitUntilIdle(), true);
    (void)started;
    return r;
}

// which is called only inside the builder, so the run is created when the shot is built, not when
// it is listed.
Shot setup(const QString& name, Run& (*which)()) {
    return {name,
            [which] {
                return std::unique_ptr<QWidget>(std::make_unique<SetupView>(which().environment));
            },
            MainWindow::defaultSize};
}

// The summary is captured by value and shown on a done view over the plain run.
Shot done(const QString& name, DoneView::Summary summary) {
    return {name,
            [summary] {
                auto view = std::make_unique<DoneView>(run().environment);
                view->showSummary(summary);
                return std::unique_ptr<QWidget>(std::move(view));
            },
            MainWindow::defaultSize};
}

} // namespace

std::vector<Shot> screenShots() {
    const QString output = QStringLiteral("/home/ada/Pictures/Summer in the Dolomites watermarked");
    return {
        {QStringLiteral("window-setup"),
         [] {
             // The updater here has no framework, so the window's Check for Updates command is
             // disabled.
             return std::unique_ptr<QWidget>(
                 std::make_unique<MainWindow>(run().environment, run().updater));
         },
         MainWindow::defaultSize},
        {QStringLiteral("header-buttons"),
         [] {
             return std::unique_ptr<QWidget>(std::make_unique<HeaderButtons>(run().environment));
         },
         {}},
        {QStringLiteral("help-sheet"),
         [] { return std::unique_ptr<QWidget>(std::make_unique<HelpSheet>(run().session)); },
         {}},
        setup(QStringLiteral("setup-empty"), run),
        setup(QStringLiteral("setup-chosen"), chosenRun),
        setup(QStringLiteral("setup-warning"), refusedRun),
        // The stage column as it is in a 1360 by 900 window.
        {QStringLiteral("stage"),
         [] { return std::unique_ptr<QWidget>(std::make_unique<Stage>(reviewRun().environment)); },
         QSize(760, 876)},
        done(QStringLiteral("done"), {.written = 5, .total = 8, .outputFolder = output}),
        done(QStringLiteral("done-writing"),
             {.written = 6, .total = 8, .pending = 2, .outputFolder = output}),
        done(QStringLiteral("done-error"),
             {.written = 7,
              .total = 8,
              .outputFolder = output,
              .error = QStringLiteral("DSC01877.jpg: Could not read DSC01877.jpg.")}),
    };
}

} // namespace orvane::gallery
