/*
 * Builds the screen-level shots: the main window, its screens and parts, each made on a Run whose
 * session reads a settings file in a temporary folder seeded with sample photos and choices. Every
 * Run is a function-local static, so it is made when a factory first asks for it and lives until
 * the process ends. Repeated factory calls reuse that session and make only new widgets. Runs that
 * must be in a given stage start, stamp or skip photos once, through a static flag, and wait on
 * the queue so that stage is reached before a widget is made; shots that need the mark drawn in
 * the background pass markDrawn as their settle step.
 */
#include "tools/gallery/Gallery.h"

#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/Updater.h"
#include "platform/Appearance.h"
#include "platform/SystemAppearance.h"
#include "screens/ControlPanel.h"
#include "screens/DoneView.h"
#include "screens/Environment.h"
#include "screens/HeaderButtons.h"
#include "screens/HelpSheet.h"
#include "screens/QueueRail.h"
#include "screens/ReviewView.h"
#include "screens/SetupView.h"
#include "screens/Stage.h"
#include "session/MarkRasters.h"
#include "session/Session.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <functional>

namespace orvane::gallery {
namespace {

// A session on a settings store of its own, never the user's, kept for the whole rendering.
struct Run {
    // The services are built by a lambda that runs inside the member initialiser. It can use dir
    // because dir is declared before session and is already made, and it points the defaults store
    // at settings.ini there. prepare writes the sample files and settings before the session is
    // constructed from them.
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

    // Member order is needed: dir comes before session because the services use it, and session
    // and system come before appearance and environment, which are made from them.
    QTemporaryDir dir;
    Session session;
    SystemAppearance system{design::ColorScheme::light};
    // Follows the theme the gallery sets; stores nothing, so it never forces one.
    AppearancePreference appearance{session.defaults(), system};
    Updater updater;
    Environment environment{session, appearance};
};

// The default run, with no prepare step, so its session begins on an empty settings file.
Run& run() {
    static Run r;
    return r;
}

// A folder "Summer in the Dolomites" of three photos, a mark, and a custom output folder deep
// enough for its path to need cutting.
void chosen(QSettings& settings, const QDir& dir) {
    const QString photos = dir.filePath(QStringLiteral("Summer in the Dolomites"));
    QDir().mkpath(photos);
    // All three photos are one 48 by 32 grey image saved under different names.
    QImage image(48, 32, QImage::Format_RGB32);
    image.fill(Qt::gray);
    for (const char* name : {"DSC01870.png", "DSC01871.png", "DSC01872.png"}) {
        image.save(QDir(photos).filePath(QString::fromLatin1(name)));
    }
    const QString mark = dir.filePath(QStringLiteral("orvane-mark.svg"));
    QFile file(mark);
    // If the file cannot be opened, no mark is written, but svgPath below still names it.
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

// A run of its own, so its settings file and photos are separate from the default run's.
Run& chosenRun() {
    static Run r(chosen);
    return r;
}

// The same choices with a pattern that start refuses, so that its message shows.
Run& refusedRun() {
    // Reuses chosen, then removes outputPath and replaces the name pattern; every other value is
    // left as chosen set it.
    static Run r([](QSettings& settings, const QDir& dir) {
        chosen(settings, dir);
        settings.remove("outputPath");
        settings.setValue("namePattern", QStringLiteral("Dolomites {date}"));
    });
    // The comma expression calls start once, on the first call, and yields true only so the static
    // has a value to hold. Later calls return the run without starting it again.
    static const bool started = (r.session.start(), true);
    (void)started;
    return r;
}

// The chosen run in review with a dozen more photos, one with a long name: the first two
// stamped and written, the third skipped, the fourth current.
Run& reviewRun() {
    // Adds twelve photos numbered 1873 through 1884 to the three from chosen, each named DSC0
    // followed by the number, so 1873 gives DSC01873.png, plus one with a long name.
    static Run r([](QSettings& settings, const QDir& dir) {
        chosen(settings, dir);
        const QDir photos(dir.filePath(QStringLiteral("Summer in the Dolomites")));
        QImage image(48, 32, QImage::Format_RGB32);
        image.fill(Qt::gray);
        for (int n = 1873; n <= 1884; ++n) {
            image.save(photos.filePath(QStringLiteral("DSC0%1.png").arg(n)));
        }
        image.save(photos.filePath(
            QStringLiteral("DSC01871 Tre Cime di Lavaredo at first light, stitched.png")));
    });
    // Runs once, in order: start, then two stamps, then a wait until the queue is idle so both
    // stamped photos are written before the next photo is skipped.
    static const bool reviewing = [] {
        r.session.start();
        r.session.stampAndAdvance();
        r.session.stampAndAdvance();
        r.session.queue().waitUntilIdle();
        r.session.skip();
        return true;
    }();
    (void)reviewing;
    return r;
}

// The chosen run in review at its first photo; with `grid`, snapping to the grid and with a
// mark that can be recoloured.
Run& panelRun(bool grid) {
    // started is a plain lambda, not a static, so it can be applied to each run in turn. Both runs
    // are made and started on the very first call, whichever value grid has, each waiting until
    // its queue is idle; later calls only pick one of them.
    const auto started = [](Run& r) {
        r.session.start();
        r.session.queue().waitUntilIdle();
        return true;
    };
    static Run free(chosen);
    static Run gridded([](QSettings& settings, const QDir& dir) {
        chosen(settings, dir);
        settings.setValue("snapMode", QStringLiteral("grid"));
        // A mark in one flat white, so that the colour control is in use.
        const QString mark = dir.filePath(QStringLiteral("white-mark.svg"));
        QFile file(mark);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
                       "<rect width=\"20\" height=\"10\" fill=\"white\"/></svg>");
        }
        settings.setValue("svgPath", mark);
    });
    Run& r = grid ? gridded : free;
    static const bool freeStarted = started(free);
    static const bool griddedStarted = started(gridded);
    (void)freeStarted;
    (void)griddedStarted;
    return r;
}

// Each widget is built on the environment of the run that panelRun picks, at a fixed 300 by 720.
Shot controlPanel(const QString& name, bool grid) {
    return {name,
            [grid] {
                return std::unique_ptr<QWidget>(
                    std::make_unique<ControlPanel>(panelRun(grid).environment));
            },
            {300, 720}};
}

// A landscape in flat bands of colour with a sun, standing in for a photograph.
QImage landscape(int width, int height, int variant) {
    // variant % 3 chooses one of three sky gradients and the sun's x position: 0.25, 0.45 or 0.65
    // of the width, at 0.28 of the height, with a radius of 0.07 of the height. For example,
    // variant 4 uses the second sky with its sun at 0.45 of the width. Three ridges with 5, 7 and
    // 9 peaks follow, then a ground band over the bottom 18%.
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, height * 0.6);
    const QColor skyTop[] = {QColor(58, 96, 150), QColor(196, 112, 74), QColor(40, 62, 92)};
    const QColor skyLow[] = {QColor(190, 214, 232), QColor(246, 206, 150), QColor(150, 170, 190)};
    sky.setColorAt(0, skyTop[variant % 3]);
    sky.setColorAt(1, skyLow[variant % 3]);
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 244, 214));
    painter.drawEllipse(QPointF(width * (0.25 + 0.2 * (variant % 3)), height * 0.28), height * 0.07,
                        height * 0.07);
    const QColor ridges[] = {QColor(92, 104, 126), QColor(62, 76, 88), QColor(40, 52, 48)};
    for (int layer = 0; layer < 3; ++layer) {
        QPolygonF ridge;
        ridge << QPointF(0, height);
        const int peaks = 5 + layer * 2;
        for (int i = 0; i <= peaks; ++i) {
            const double x = width * i / double(peaks);
            // wave takes only the values 0, 0.2, 0.4, 0.6 or 0.8. Each layer sits 0.12 of the
            // height below the one before it, so layer 0 spans 0.42 to 0.50 of the height. For
            // example, i 1, variant 0, layer 0: 7 % 5 is 2, so wave is 0.4 and the point sits at
            // 0.46 of the height.
            const double wave = ((i * 7 + variant * 3 + layer * 5) % 5) / 5.0;
            ridge << QPointF(x, height * (0.42 + 0.12 * layer + 0.1 * wave));
        }
        ridge << QPointF(width, height);
        painter.setBrush(ridges[layer]);
        painter.drawPolygon(ridge);
    }
    painter.setBrush(QColor(70, 96, 90));
    painter.drawRect(QRectF(0, height * 0.82, width, height * 0.18));
    return image;
}

// A folder of photos in review with a mark: two photos already handled, the third on the stage.
void photographs(QSettings& settings, const QDir& dir) {
    const QString photos = dir.filePath(QStringLiteral("Summer in the Dolomites"));
    QDir().mkpath(photos);
    const char* names[] = {"DSC01870.jpg", "DSC01871.jpg", "DSC01872.jpg", "DSC01873.jpg",
                           "DSC01874.jpg", "DSC01875.jpg", "DSC01876.jpg", "DSC01877.jpg",
                           "DSC01878.jpg", "DSC01879.jpg", "DSC01880.jpg", "DSC01881.jpg"};
    int variant = 0;
    for (const char* name : names) {
        // Every fourth photo (variants 3, 7 and 11) is a portrait of 800 by 1200; the rest are
        // 1200 by 800, and all are saved as JPEG at quality 90.
        const bool portrait = variant % 4 == 3;
        landscape(portrait ? 800 : 1200, portrait ? 1200 : 800, variant)
            .save(QDir(photos).filePath(QString::fromLatin1(name)), "JPEG", 90);
        ++variant;
    }
    const QString mark = dir.filePath(QStringLiteral("orvane-mark.svg"));
    QFile file(mark);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="100">)"
                   R"(<path fill="#fff" d="M50 5a45 45 0 1 0 0.1 0zm0 14a31 31 0 1 1-0.1 0z)"
                   R"(M110 30h180v14H110zM110 56h130v14H110z"/></svg>)");
    }
    settings.setValue("folderPath", photos);
    settings.setValue("svgPath", mark);
    settings.setValue("outputPath", dir.filePath(QStringLiteral("Dolomites watermarked")));
    // The placement is stored as a JSON object in a byte array, giving a centre, opacity, size
    // percent and colour.
    settings.setValue("placement", QByteArray(R"({"centerX":0.8,"centerY":0.88,"opacity":0.85,)"
                                              R"("sizePercent":22,"color":"white"})"));
}

// Runs once, in order: start, wait, stamp the first photo, skip the second, then wait again so the
// stamp is written before any widget is made. The stage and review shots all share this run.
Run& photoRun() {
    static Run r(photographs);
    static const bool started = [] {
        r.session.start();
        r.session.queue().waitUntilIdle();
        r.session.stampAndAdvance();
        r.session.skip();
        r.session.queue().waitUntilIdle();
        return true;
    }();
    (void)started;
    return r;
}

// The stage's mark, drawn in the background once the stage has asked for it.
void markDrawn() {
    // Used as a settle step. The discarded first rendering shows the widget, which is when the
    // stage asks for its mark; this then blocks until the mark rasters are idle, so the kept
    // second rendering includes the mark.
    photoRun().session.markRasters().waitUntilIdle();
}

// The snap mode is set on the shared run's editor before each view is made, so the three review
// shots differ only in mode. Because the run is shared, the last mode set carries over to later
// shots on it.
Shot reviewShot(const QString& name, PlacementEditor::SnapMode mode) {
    return {name,
            [mode] {
                photoRun().session.editor().setSnap(mode);
                return std::unique_ptr<QWidget>(
                    std::make_unique<ReviewView>(photoRun().environment));
            },
            MainWindow::defaultSize, markDrawn};
}

// Takes a function rather than a Run, so a run such as chosenRun is made only when the factory
// first calls it.
Shot setup(const QString& name, Run& (*which)()) {
    return {name,
            [which] {
                return std::unique_ptr<QWidget>(std::make_unique<SetupView>(which().environment));
            },
            MainWindow::defaultSize};
}

// Uses the default run; the summary is copied into the factory and shown on each new view.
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

// Shots are listed in the order their files are written. Whole screens use
// MainWindow::defaultSize, the rail and the panel use fixed columns, and the header buttons use
// their own hint. output is only a path for the done summaries to show; nothing here creates that
// folder.
std::vector<Shot> screenShots() {
    const QString output = QStringLiteral("/home/ada/Pictures/Summer in the Dolomites watermarked");
    return {
        {QStringLiteral("window-setup"),
         [] {
             return std::unique_ptr<QWidget>(
                 std::make_unique<MainWindow>(run().environment, run().updater));
         },
         MainWindow::defaultSize},
        {QStringLiteral("header-buttons"),
         [] {
             return std::unique_ptr<QWidget>(std::make_unique<HeaderButtons>(run().environment));
         },
         {}},
        // Over the setup screen, as it comes up on a first launch.
        {QStringLiteral("help-sheet"),
         [] {
             // The ground is resized to the window size before the sheet is opened, so the sheet
             // opens over a parent of full size. The sheet is parented to the ground and deleted
             // with it. It takes the default run's session, while the setup view beneath it uses
             // the chosen run.
             auto ground = std::make_unique<QWidget>();
             auto* layout = new QVBoxLayout(ground.get());
             layout->setContentsMargins(0, 0, 0, 0);
             layout->addWidget(new SetupView(chosenRun().environment));
             ground->resize(MainWindow::defaultSize);
             (new HelpSheet(run().session, ground.get()))->open();
             return std::unique_ptr<QWidget>(std::move(ground));
         },
         MainWindow::defaultSize},
        {QStringLiteral("queue-rail"),
         [] {
             return std::unique_ptr<QWidget>(std::make_unique<QueueRail>(reviewRun().environment));
         },
         {236, 720}},
        setup(QStringLiteral("setup-empty"), run),
        setup(QStringLiteral("setup-chosen"), chosenRun),
        setup(QStringLiteral("setup-warning"), refusedRun),
        // The stage column as it is in a 1360 by 900 window.
        {QStringLiteral("stage"),
         [] {
             // Snapping is set back to free on each call, since the review shots change the snap
             // mode on this same shared run.
             photoRun().session.editor().setSnap(PlacementEditor::SnapMode::free);
             return std::unique_ptr<QWidget>(std::make_unique<Stage>(photoRun().environment));
         },
         {760, 880},
         markDrawn},
        reviewShot(QStringLiteral("review-free"), PlacementEditor::SnapMode::free),
        reviewShot(QStringLiteral("review-grid"), PlacementEditor::SnapMode::grid),
        reviewShot(QStringLiteral("review-center"), PlacementEditor::SnapMode::center),
        controlPanel(QStringLiteral("control-panel"), false),
        controlPanel(QStringLiteral("control-panel-grid"), true),
        done(QStringLiteral("done"),
             {.written = 5,
              .total = 8,
              .outputFolder = output,
              .unwritten = {{1, QStringLiteral("DSC01871.jpg"), ReviewQueue::PhotoStatus::skipped,
                             QStringLiteral("Skipped")},
                            {4, QStringLiteral("DSC01874.jpg"), ReviewQueue::PhotoStatus::skipped,
                             QStringLiteral("Skipped")},
                            {5, QStringLiteral("DSC01875.jpg"), ReviewQueue::PhotoStatus::skipped,
                             QStringLiteral("Skipped")}}}),
        done(QStringLiteral("done-writing"),
             {.written = 6, .total = 8, .pending = 2, .outputFolder = output}),
        {QStringLiteral("done-reveal-failed"),
         [output] {
             // A full summary followed by showRevealProblem(true), so the view is pictured in both
             // states at once.
             auto view = std::make_unique<DoneView>(run().environment);
             view->showSummary({.written = 8, .total = 8, .outputFolder = output});
             view->showRevealProblem(true);
             return std::unique_ptr<QWidget>(std::move(view));
         },
         MainWindow::defaultSize},
        done(QStringLiteral("done-error"),
             {.written = 6,
              .total = 8,
              .outputFolder = output,
              .unwritten = {{3, QStringLiteral("DSC01873.jpg"), ReviewQueue::PhotoStatus::skipped,
                             QStringLiteral("Skipped")},
                            {7, QStringLiteral("DSC01877.jpg"), ReviewQueue::PhotoStatus::failed,
                             QStringLiteral("Could not read DSC01877.jpg.")}}}),
    };
}

} // namespace orvane::gallery
