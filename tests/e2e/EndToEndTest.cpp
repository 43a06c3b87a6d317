// The built application used as a photographer uses it: started on a folder of generated photos
// with a generated mark, driven only by key presses and a mouse drag under its own X server, and
// judged by the files it leaves behind.
#include "AppRun.h"
#include "CopyPixels.h"
#include "VirtualDisplay.h"

#include "engine/Geometry.h"
#include "engine/Placement.h"
#include "engine/PlacementGeometry.h"
#include "engine/codecs/Vips.h"
#include "engine/mark/Mark.h"
#include "engine/metadata/Exiv2.h"
#include "support/PhotoFixtures.h"
#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QThread>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <exiv2/exiv2.hpp>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <vips/vips8>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using orvane::MarkColor;
using orvane::Placement;
using orvane::Rect;
using orvane::Size;
using orvane::test::PhotoFormat;
using orvane::test::TempDir;
using orvane::test::VirtualDisplay;
using namespace orvane::test::e2e;

// The window as the application opens it, on a screen with room to spare.
constexpr QSize screenSize{1600, 1000};
constexpr QSize windowSize{1360, 900};

// The review screen's columns: 16 padding, a 236 rail, 16 gap, the stage, 16 gap, a 300 panel,
// 16 padding. The stage fits the photo with a 32 inset, so a 2:1 photo is held by the width.
constexpr int stageLeft = 16 + 236 + 16;
constexpr int stageWidth = 1360 - stageLeft - 16 - 300 - 16;
constexpr double photoRectWidth = stageWidth - 2 * 32;

// One generated photo, what the run should make of it, and how it looks.
struct PhotoCase {
    std::string name;
    PhotoFormat format;
    int width; // as stored
    int height;
    int orientation;
    Colour colour;
    bool exif;
    std::string output; // empty: skipped, so no copy
    int uprightWidth;
    int uprightHeight;
};

// A block of another colour in the stored top-left corner of the turned photo, to see which
// way the copy was turned: orientation 6 shows it at the top right.
constexpr int blockSide = 40;
constexpr Colour blockColour{250, 230, 40};

const std::vector<PhotoCase>& photoCases() {
    static const std::vector<PhotoCase> cases{
        {"a.jpg", PhotoFormat::jpeg, 600, 300, 0, {200, 120, 80}, true, "a.jpg", 600, 300},
        {"b.jpg", PhotoFormat::jpeg, 300, 200, 6, {80, 150, 210}, true, "b.jpg", 200, 300},
        {"c.png", PhotoFormat::png, 240, 360, 0, {120, 200, 110}, false, "c.jpg", 240, 360},
        {"d.jpg", PhotoFormat::jpeg, 300, 300, 0, {180, 180, 180}, false, "", 300, 300},
        {"e.tif", PhotoFormat::tiff, 400, 300, 0, {210, 100, 170}, false, "e.jpg", 400, 300},
        {"f.heic", PhotoFormat::heic, 360, 240, 0, {100, 170, 200}, true, "f.heic", 360, 240},
    };
    return cases;
}

const std::string cameraMake = "Orvane Optics";
const std::string cameraModel = "Field 7";
const std::string takenAt = "2024:05:06 07:08:09";

// The stored placement at launch. The review's input drags the mark by a quarter of the photo
// left and down (the 2:1 photo shows 696 by 348 points), nudges it, steps the opacity up once and
// down twice, and turns the colour from white to black.
const Placement launchPlacement{0.70, 0.35, 0.80, 20, MarkColor::white};
constexpr int dragX = -174;
constexpr int dragY = 87;

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

class EndToEnd : public testing::Test {
protected:
    void SetUp() override {
        if (!VirtualDisplay::available()) {
            GTEST_SKIP() << "Xvfb, xdotool and ImageMagick are needed to drive the application "
                            "(scripts/deps.sh installs them)";
        }
        orvane::ensureVipsStarted();
        for (const std::string& folder : madeFolders) {
            fs::create_directories(home / folder);
        }
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directories(photoFolder);

        for (const PhotoCase& photo : photoCases()) {
            if (writePhoto(photo)) {
                photos.push_back(photo);
                originals[photo.name] = orvane::test::fileBytes(photoFolder / photo.name);
            }
        }
        std::ofstream(markFile) << orvane::test::rectangleSvg(200, 100);
    }

    // Writes one photo; false when this system cannot write its format (HEIC without an
    // encoder), in which case the run goes on without it.
    bool writePhoto(const PhotoCase& photo) {
        std::vector<double> colour(photo.colour.begin(), photo.colour.end());
        vips::VImage pixels = orvane::test::solid(photo.width, photo.height, colour);
        if (photo.orientation != 0) {
            const std::vector<double> block(blockColour.begin(), blockColour.end());
            pixels = pixels.insert(orvane::test::solid(blockSide, blockSide, block), 0, 0);
        }
        orvane::test::PhotoOptions options{.format = photo.format,
                                           .orientation = photo.orientation};
        if (photo.exif) {
            options.exif = {{"Exif.Image.Make", cameraMake},
                            {"Exif.Image.Model", cameraModel},
                            {"Exif.Photo.DateTimeOriginal", takenAt}};
        }
        try {
            orvane::test::writePhoto(pixels, photoFolder / photo.name, options);
        } catch (const std::exception& error) {
            if (photo.format != PhotoFormat::heic) {
                throw;
            }
            std::cout << "[   NOTE   ] no HEIC photo in this run: " << error.what() << "\n";
            fs::remove(photoFolder / photo.name);
            return false;
        }
        return true;
    }

    QProcessEnvironment appEnvironment(const VirtualDisplay& display) const {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("HOME"), q(home));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), q(home / ".config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), q(home / ".cache"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), q(home / ".local/share"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), q(runtime));
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // No session bus, so no portal and no accessibility bridge: the desktop is bare.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + q(runtime / "no-bus"));
        environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        return environment;
    }

    fs::path output(const std::string& name) const { return outputFolder / name; }

    // Whether the stage shows the photo: a run of its colour down the middle of the stage,
    // which only its decoded preview puts there. Return stamps only a photo the stage shows.
    bool onStage(const VirtualDisplay& display, const QRect& frame, const std::string& name) const {
        const auto photo = std::find_if(photos.begin(), photos.end(),
                                        [&](const PhotoCase& c) { return c.name == name; });
        const QRect middle(frame.left() + stageLeft + stageWidth / 2, frame.top(), 1,
                           frame.height());
        const auto shown = display.pixels(middle);
        if (photo == photos.end() || !shown) {
            return false;
        }
        constexpr int tolerance = 12;
        constexpr int leastRun = 40;
        int run = 0;
        for (qsizetype i = 0; i + 2 < shown->size(); i += 3) {
            const Colour pixel{std::uint8_t(shown->at(i)), std::uint8_t(shown->at(i + 1)),
                               std::uint8_t(shown->at(i + 2))};
            run = distance(pixel, photo->colour) <= tolerance ? run + 1 : 0;
            if (run >= leastRun) {
                return true;
            }
        }
        return false;
    }

    // The stored placement once `condition` holds for it; nothing when it does not in time.
    template <class Condition>
    std::optional<Placement> storedWhen(Condition condition,
                                        std::chrono::milliseconds timeout = stepTimeout) const {
        std::optional<Placement> seen;
        const bool held = eventually(
            [&] {
                seen = settings.placement();
                return seen && condition(*seen);
            },
            timeout);
        return held ? seen : std::nullopt;
    }

    TempDir root;
    const fs::path home = root / "home";
    const fs::path runtime = root / "runtime";
    const fs::path photoFolder = root / "Trip";
    const fs::path outputFolder = root / "Trip watermarked";
    const fs::path markFile = root / "mark.svg";
    const std::set<std::string> madeFolders{".config", ".cache", ".local", ".local/share"};
    const SettingsFile settings{home / ".config/Orvane/Orvane.conf"};
    std::vector<PhotoCase> photos;
    std::map<std::string, std::string> originals;
};

TEST_F(EndToEnd, PhotographerStampsAFolderWithKeysAndADrag) {
    ASSERT_GE(photos.size(), 5u);
    const bool withHeic = photos.size() == 6;
    settings.write({
        {QStringLiteral("folderPath"), q(photoFolder)},
        {QStringLiteral("svgPath"), q(markFile)},
        {QStringLiteral("snapMode"), QStringLiteral("free")},
        {QStringLiteral("placement"), QByteArray::fromStdString(*launchPlacement.toJson())},
    });

    VirtualDisplay display(screenSize);
    ASSERT_TRUE(display.started()) << display.startError().toStdString();
    RunningApp app(appEnvironment(display));
    ASSERT_TRUE(app.process().waitForStarted(10000)) << ORVANE_APP_PROGRAM;

    const auto window = display.waitForWindow(QStringLiteral("^Orvane$"), 60000);
    ASSERT_TRUE(window) << "the main window did not appear";
    const auto frame = display.geometry(*window);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->size(), windowSize);

    // First launch: the help card, a sheet inside the window that comes up as soon as the
    // window has been shown (given a moment here, as nothing outside the window tells), closed
    // with Return ("Got It"), which is remembered; Start beneath it is not pressed.
    QThread::msleep(1500);
    ASSERT_TRUE(display.keys({QStringLiteral("Return")}));
    EXPECT_TRUE(eventually([&] { return settings.value(QStringLiteral("helpSeen")).toBool(); }))
        << "the help card did not take Return on a first launch";
    EXPECT_FALSE(display.hasWindow(QStringLiteral("^Orvane Help"))) << "not a window of its own";
    // With no window manager here, the window gets the focus back from the test.
    ASSERT_TRUE(display.focus(*window));

    // Return starts the run on the stored folder and mark. Raising the opacity a step shows
    // when the review has taken over the keys.
    ASSERT_TRUE(display.keys({QStringLiteral("Return"), QStringLiteral("bracketright")}));
    ASSERT_TRUE(eventually([&] {
        const auto stored = settings.placement();
        return stored && std::abs(stored->opacity - 0.85) < 1e-9;
    })) << "the review did not start, or ] did not raise the opacity";

    const Placement started = settings.placement().value_or(launchPlacement);

    // A drag in the middle of the stage moves the mark by the pointer's travel.
    const QPoint grab =
        frame->topLeft() + QPoint(stageLeft + stageWidth / 2, windowSize.height() / 2);
    ASSERT_TRUE(display.drag(grab, grab + QPoint(dragX, dragY), 15));
    const auto dragged = storedWhen(
        [&](const Placement& p) {
            return p.centerX != started.centerX || p.centerY != started.centerY;
        },
        10s);
    EXPECT_TRUE(dragged) << "the drag did not move the mark";
    const Placement afterDrag = dragged.value_or(started);

    // Three 1-point nudges right; lowering the opacity a step shows they are through.
    ASSERT_TRUE(display.keys({QStringLiteral("Right"), QStringLiteral("Right"),
                              QStringLiteral("Right"), QStringLiteral("bracketleft")}));
    const auto across =
        storedWhen([](const Placement& p) { return std::abs(p.opacity - 0.80) < 1e-9; });
    ASSERT_TRUE(across) << "[ did not lower the opacity";
    // A 10-point nudge up, the opacity down again, and the colour from white to black.
    ASSERT_TRUE(display.keys(
        {QStringLiteral("shift+Up"), QStringLiteral("bracketleft"), QStringLiteral("c")}));
    const auto edited = storedWhen([](const Placement& p) {
        return std::abs(p.opacity - 0.75) < 1e-9 && p.color == MarkColor::black;
    });
    ASSERT_TRUE(edited) << "[ or C did not take effect";

    // The nudges measure the photo's rectangle on the stage, in points: the stage column less
    // the inset across, and half that down, as the 2:1 photo is held by the width.
    const double width = 3 / (across->centerX - afterDrag.centerX);
    const double height = 10 / (across->centerY - edited->centerY);
    EXPECT_NEAR(width, photoRectWidth, 2) << "nudges across";
    EXPECT_NEAR(height, photoRectWidth / 2, 2) << "nudge up";
    // The drag moved the mark by its travel over that rectangle, to within a point.
    const bool measured = std::isfinite(width) && width > 0 && std::isfinite(height) && height > 0;
    const double w = measured ? width : photoRectWidth;
    const double h = measured ? height : photoRectWidth / 2;
    EXPECT_NEAR(afterDrag.centerX - started.centerX, dragX / w, 1 / w) << "drag across";
    EXPECT_NEAR(afterDrag.centerY - started.centerY, dragY / h, 1 / h) << "drag down";

    // Stamp a and b; back to b and stamp it again; stamp c; skip d; stamp e (and f). Return
    // stamps only a photo the stage shows, so each is looked at first, as a user looks.
    const auto shown = [&](const std::string& name) {
        return eventually([&] { return onStage(display, *frame, name); });
    };
    ASSERT_TRUE(shown("a.jpg")) << "a is not on the stage";
    ASSERT_TRUE(display.keys({QStringLiteral("Return")}));
    ASSERT_TRUE(eventually([&] { return fs::exists(output("a.jpg")); })) << "a was not stamped";
    ASSERT_TRUE(shown("b.jpg")) << "b did not come on the stage";
    ASSERT_TRUE(display.keys({QStringLiteral("Return")}));
    ASSERT_TRUE(eventually([&] { return fs::exists(output("b.jpg")); })) << "b was not stamped";
    const auto firstB = identity(output("b.jpg"));
    ASSERT_TRUE(shown("c.png")) << "c did not come on the stage";
    ASSERT_TRUE(display.keys({QStringLiteral("ctrl+Left")}));
    ASSERT_TRUE(shown("b.jpg")) << "b did not come back on the stage";
    ASSERT_TRUE(display.keys({QStringLiteral("Return")}));
    ASSERT_TRUE(eventually([&] { return identity(output("b.jpg")) != firstB; }))
        << "b was not stamped again after going back";
    ASSERT_TRUE(shown("c.png")) << "c did not come on the stage again";
    ASSERT_TRUE(display.keys({QStringLiteral("Return")}));
    ASSERT_TRUE(eventually([&] { return fs::exists(output("c.jpg")); })) << "c was not stamped";
    ASSERT_TRUE(display.keys({QStringLiteral("ctrl+Right")}));
    ASSERT_TRUE(shown("e.tif")) << "e did not come on the stage";
    ASSERT_TRUE(display.keys({QStringLiteral("Return")}));
    ASSERT_TRUE(eventually([&] { return fs::exists(output("e.jpg")); })) << "e was not stamped";
    if (withHeic) {
        ASSERT_TRUE(shown("f.heic")) << "f did not come on the stage";
        ASSERT_TRUE(display.keys({QStringLiteral("Return")}));
        ASSERT_TRUE(eventually([&] { return fs::exists(output("f.heic")); }))
            << "f was not stamped";
    }

    // The done screen; quitting waits for any write still queued.
    ASSERT_TRUE(display.keys({QStringLiteral("ctrl+q")}));
    ASSERT_TRUE(app.process().waitForFinished(30000)) << "Ctrl+Q did not quit";
    EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process().exitCode(), 0);

    // The copies' names: the pattern "{name}", JPEG for JPEG, PNG and TIFF, HEIC for HEIC;
    // none for the skipped photo.
    std::set<std::string> expectedNames;
    for (const PhotoCase& photo : photos) {
        if (!photo.output.empty()) {
            expectedNames.insert(photo.output);
        }
    }
    EXPECT_EQ(namesIn(outputFolder), expectedNames);

    // Originals untouched, and nothing added beside them.
    std::set<std::string> originalNames;
    for (const auto& [name, bytes] : originals) {
        originalNames.insert(name);
        EXPECT_EQ(orvane::test::fileBytes(photoFolder / name), bytes) << name << " was modified";
    }
    EXPECT_EQ(namesIn(photoFolder), originalNames);

    // Stamping and moving between photos left the edited placement as it was.
    const auto stored = settings.placement();
    ASSERT_TRUE(stored) << "no placement stored";
    EXPECT_EQ(*stored, *edited);

    const double aspect = orvane::Mark(markFile).facts().aspect;
    for (const PhotoCase& photo : photos) {
        if (photo.output.empty() || !fs::exists(output(photo.output))) {
            continue;
        }
        SCOPED_TRACE(photo.output);
        const Pixels pixels = Pixels::read(output(photo.output));

        // Upright: the stored size turned, and no turn left for viewers to apply.
        EXPECT_EQ(pixels.width, photo.uprightWidth);
        EXPECT_EQ(pixels.height, photo.uprightHeight);
        const Exiv2::ExifData exif = exifOf(output(photo.output));
        const auto orientation = exifText(exif, "Exif.Image.Orientation");
        EXPECT_TRUE(!orientation || *orientation == "1")
            << "orientation " << orientation.value_or("none");
        if (pixels.width != photo.uprightWidth || pixels.height != photo.uprightHeight) {
            continue;
        }

        const Colour background = pixels.mean(4, pixels.height - 16, 12, 12);
        EXPECT_LE(distance(background, photo.colour), 8)
            << "photo colour " << text(background) << ", made " << text(photo.colour);
        std::optional<Box> blockArea;
        if (photo.orientation == 6) {
            // Orientation 6 shows the stored top-left corner at the top right.
            blockArea = Box{pixels.width - blockSide, 0, pixels.width, blockSide};
            const Colour block = pixels.mean(pixels.width - blockSide + 8, 8, 24, 24);
            EXPECT_LE(distance(block, blockColour), 12) << "top right " << text(block);
            const Colour topLeft = pixels.mean(8, 8, 24, 24);
            EXPECT_LE(distance(topLeft, photo.colour), 8) << "top left " << text(topLeft);
        }

        // The mark where the stored placement puts it, in its colour and opacity.
        const Size size{double(pixels.width), double(pixels.height)};
        const Rect mark = orvane::geometry::markRect(*stored, size, aspect);
        const Box found = differingPixels(pixels, background, blockArea, blockColour);
        ASSERT_FALSE(found.empty()) << "no mark found";
        EXPECT_NEAR(found.left, mark.x, 2);
        EXPECT_NEAR(found.top, mark.y, 2);
        EXPECT_NEAR(found.right, mark.x + mark.width, 2);
        EXPECT_NEAR(found.bottom, mark.y + mark.height, 2);
        const double ink = stored->color == MarkColor::black ? 0 : 255;
        Colour blended{};
        for (int band = 0; band < 3; ++band) {
            blended[band] =
                int(std::lround(background[band] * (1 - stored->opacity) + ink * stored->opacity));
        }
        const Colour inside = pixels.mean(int(mark.x) + 4, int(mark.y) + 4, int(mark.width) - 8,
                                          int(mark.height) - 8);
        EXPECT_LE(distance(inside, blended), 10)
            << "mark colour " << text(inside) << ", expected " << text(blended);

        // Metadata carried over.
        if (photo.exif) {
            EXPECT_EQ(exifText(exif, "Exif.Image.Make"), cameraMake);
            EXPECT_EQ(exifText(exif, "Exif.Image.Model"), cameraModel);
            EXPECT_EQ(exifText(exif, "Exif.Photo.DateTimeOriginal"), takenAt);
        }
    }

    // The home folder holds the settings and nothing else; caches are listed for the record.
    std::vector<std::string> stray;
    std::vector<std::string> cached;
    for (const std::string& entry : entriesUnder(home, madeFolders)) {
        if (startsWith(entry, ".config/Orvane/")) {
            continue;
        }
        (startsWith(entry, ".cache/") ? cached : stray).push_back(entry);
    }
    EXPECT_TRUE(stray.empty()) << "written in the home folder: " << testing::PrintToString(stray);
    if (!cached.empty()) {
        std::cout << "[   NOTE   ] under XDG_CACHE_HOME: " << testing::PrintToString(cached)
                  << "\n";
    }
}

} // namespace
