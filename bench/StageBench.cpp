// Frames of the review stage while the mark is dragged: a stage as wide as in a 1360 by 900
// window, over the preview of a 24 MP photo, rendered offscreen after each pointer move. The
// first frame (scaling the preview, rasterising the mark) is reported apart from the rest. A
// simple logo in every colour mode, then a traced one of 5,000 paths with auto colour, which
// changes colour as the mark crosses light and dark parts of the photo.
// Usage: bench_stage [frames]
#include "support/PhotoFixtures.h"
#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include "design/Palette.h"
#include "design/Theme.h"
#include "platform/Appearance.h"
#include "platform/SystemAppearance.h"
#include "screens/Environment.h"
#include "screens/Stage.h"
#include "screens/StageArea.h"
#include "session/Session.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orvane::MarkColor;
using orvane::PlacementEditor;
using orvane::Session;

// The stage column of a 1360 by 900 window: the window less the rail, the panel, the gaps and
// the outer padding; the height less the row's top and bottom padding.
constexpr int stageWidth = 1360 - 16 - 236 - 16 - 16 - 300 - 16;
constexpr int stageHeight = 900 - 8 - 16;

double nowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void print(const char* what, const std::vector<double>& frames, double first, int changes) {
    std::printf("%-58s first %7.2f ms  then n=%3zu median %6.2f max %6.2f ms", what, first,
                frames.size(), median(frames), *std::max_element(frames.begin(), frames.end()));
    if (changes > 0) {
        std::printf("  (colour changed %d times)", changes);
    }
    std::printf("\n");
}

void send(QWidget& area, QEvent::Type type, QPointF at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, at, area.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&area, &event);
}

// One drag across the photo: each frame moves the pointer, then paints what a screen would,
// the whole stage area or only the region the move made dirty.
void dragFrames(const char* what, Session& session, orvane::StageArea& area, qreal ratio,
                int frames, bool wholeArea) {
    QImage target(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    target.fill(orvane::design::Palette::color(orvane::design::Palette::background));
    const QPointF start(area.width() / 2.0, area.height() / 2.0);
    send(area, QEvent::MouseButtonPress, start);
    std::vector<double> times;
    double first = 0;
    QRectF before = area.markRect().value_or(QRectF());
    MarkColor shown = session.resolvedColor();
    int changes = 0;
    for (int i = 0; i <= frames; ++i) {
        const double t0 = nowMs();
        const double angle = i * 0.05;
        send(area, QEvent::MouseMove,
             start + QPointF(180 * std::sin(angle), 120 * std::sin(angle * 1.3)));
        const QRectF after = area.markRect().value_or(QRectF());
        const QRegion dirty =
            wholeArea ? QRegion(area.rect())
                      : QRegion(before.united(after).adjusted(-2, -2, 2, 2).toAlignedRect());
        area.render(&target, dirty.boundingRect().topLeft(), dirty,
                    QWidget::RenderFlag::DrawChildren);
        before = after;
        const double ms = nowMs() - t0;
        changes += session.resolvedColor() != shown;
        shown = session.resolvedColor();
        if (i == 0) {
            first = ms;
        } else {
            times.push_back(ms);
        }
    }
    send(area, QEvent::MouseButtonRelease, start);
    print(what, times, first, changes);
}

struct Mode {
    const char* name;
    MarkColor color;
    PlacementEditor::SnapMode snap;
};

// A run in review over `folder` with the mark `svg`, each mode dragged at 1x and 2x, painting
// the whole area and the dirty region.
void dragEachMode(const fs::path& folder, const fs::path& work, const std::string& markName,
                  const std::string& svg, const std::vector<Mode>& modes, int frames) {
    const fs::path markFile = work / (markName + ".svg");
    std::ofstream(markFile) << svg;
    auto settings = std::make_unique<QSettings>(
        QString::fromStdString((work / (markName + ".ini")).string()), QSettings::IniFormat);
    settings->setValue("helpSeen", true);
    settings->setValue("folderPath", QString::fromStdString(folder.string()));
    settings->setValue("svgPath", QString::fromStdString(markFile.string()));
    Session session({.defaults = std::move(settings)});
    orvane::SystemAppearance system{orvane::design::ColorScheme::light};
    orvane::AppearancePreference appearance(session.defaults(), system);
    orvane::Environment environment{session, appearance};
    session.start();
    session.queue().waitUntilIdle();
    if (session.queue().preview().empty()) {
        std::fprintf(stderr, "no preview\n");
        std::exit(1);
    }

    orvane::Stage stage(environment);
    stage.resize(stageWidth, stageHeight);
    stage.show();
    QApplication::processEvents();
    orvane::StageArea& area = *stage.area();
    std::printf("%s: stage %dx%d, area %dx%d, preview %dx%d\n", markName.c_str(), stage.width(),
                stage.height(), area.width(), area.height(), session.queue().preview().width,
                session.queue().preview().height);

    for (const auto& mode : modes) {
        session.editor().setSnap(mode.snap);
        session.editor().setGridStep(2.5);
        for (const qreal ratio : {1.0, 2.0}) {
            for (const bool whole : {true, false}) {
                session.editor().apply({0.5, 0.5, 0.7, 22, mode.color}, false);
                const std::string what = std::string(mode.name) + ", " + (ratio > 1 ? "2x" : "1x") +
                                         (whole ? ", whole area" : ", dirty region");
                dragFrames(what.c_str(), session, area, ratio, frames, whole);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    orvane::design::Theme::instance().installPalette();
    const int frames = argc > 1 ? std::max(10, std::stoi(argv[1])) : 200;

    orvane::test::TempDir dir;
    const fs::path folder = dir / "Trip";
    fs::create_directories(folder);
    orvane::test::writePhoto(orvane::test::photoLike(6000, 4000), folder / "photo.jpg");

    const std::vector<Mode> modes = {
        {"auto colour, free", MarkColor::automatic, PlacementEditor::SnapMode::free},
        {"auto colour, centre", MarkColor::automatic, PlacementEditor::SnapMode::center},
        {"white, grid 2.5%", MarkColor::white, PlacementEditor::SnapMode::grid},
        {"invert, free", MarkColor::invert, PlacementEditor::SnapMode::free},
        {"invert, grid 2.5%", MarkColor::invert, PlacementEditor::SnapMode::grid},
    };
    dragEachMode(folder, dir.path(), "logo",
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"240\" height=\"80\">"
                 "<circle cx=\"40\" cy=\"40\" r=\"36\" fill=\"white\"/>"
                 "<path d=\"M90 10 L230 10 L230 70 L90 70 Z M100 20 L100 60 L220 60 L220 20 Z\" "
                 "fill=\"white\" fill-rule=\"evenodd\"/></svg>",
                 modes, frames);
    // A logo traced from a picture, which takes tens of milliseconds to render at any size.
    dragEachMode(folder, dir.path(), "traced, 5,000 paths", orvane::test::tracedSvg(5000),
                 {modes[0]}, frames);
    return 0;
}
