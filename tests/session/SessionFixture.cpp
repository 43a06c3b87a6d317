
/*
 * Writes the photo and mark files the session tests read, builds the Trip folder and points the
 * settings at it, and checks at teardown that every photo recorded in originals is still
 * byte-identical. makeTrip fills originals as it writes each photo; TearDown compares against that
 * map.
 */
#include "SessionFixture.h"

#include "support/PhotoFixtures.h"

#include <QTest>

namespace orvane::test {

void writeGreyPhoto(const std::filesystem::path& path, int width, int height, int grey) {
    const std::string ext = path.extension().string();
    // The format follows the extension only: ".png" gives PNG, ".tif" or ".tiff" gives TIFF, and
    // anything else, ".jpg" included, gives JPEG.
    const PhotoFormat format = ext == ".png"                     ? PhotoFormat::png
                               : ext == ".tif" || ext == ".tiff" ? PhotoFormat::tiff
                                                                 : PhotoFormat::jpeg;
    writePhoto(solid(width, height, {double(grey), double(grey), double(grey)}), path,
               {.format = format});
}

std::filesystem::path writeMark(const std::filesystem::path& path, bool recolorable) {
    // The two marks differ only in their fill: white when recolorable, otherwise red.
    std::ofstream(path) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" "
                           "height=\"100\" viewBox=\"0 0 200 100\"><rect width=\"200\" "
                           "height=\"100\" fill=\""
                        << (recolorable ? "white" : "#ff0000") << "\"/></svg>\n";
    return path;
}

std::filesystem::path SessionTest::makeTrip(const std::vector<std::string>& names, int grey) {
    const auto folder = dir / "Trip";
    std::filesystem::create_directories(folder);
    for (const auto& name : names) {
        writeGreyPhoto(folder / name, 1200, 800, grey);
        // Recorded right after writing; a test that rewrites a photo must record it again, or
        // TearDown reports it as changed.
        originals[folder / name] = readFile(folder / name);
    }
    // The mark is always rewritten as recolorable here, so a test that wants the other kind must
    // call writeMark after makeTrip.
    writeMark(dir / "mark.svg");
    auto settings = store();
    settings->setValue("folderPath", qpath(folder));
    settings->setValue("svgPath", qpath(dir / "mark.svg"));
    return folder;
}

void waitForStage(const ReviewQueue& queue) {
    // Fails the expectation after 30000 ms instead of hanging; qWaitFor processes events while it
    // polls, so queued reports are delivered meanwhile.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return queue.previewState() != ReviewQueue::PreviewState::loading; }, 30000));
}

void SessionTest::TearDown() {
    for (const auto& [path, bytes] : originals) {
        EXPECT_TRUE(readFile(path) == bytes) << path << " was changed";
    }
}

} // namespace orvane::test
