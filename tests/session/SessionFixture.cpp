
#include "SessionFixture.h"

#include "engine/Vips.h"

#include <vips/vips8>

namespace orvane::test {

void writePhoto(const std::filesystem::path& path, int width, int height, int grey) {
    ensureVipsStarted();
    auto image =
        (vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3)) + grey)
            .cast(VIPS_FORMAT_UCHAR);
    image.write_to_file(path.c_str());
}

std::filesystem::path writeMark(const std::filesystem::path& path, bool recolorable) {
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
        writePhoto(folder / name, 1200, 800, grey);
        originals[folder / name] = readFile(folder / name);
    }
    writeMark(dir / "mark.svg");
    auto settings = store();
    settings->setValue("folderPath", qpath(folder));
    settings->setValue("svgPath", qpath(dir / "mark.svg"));
    return folder;
}

void SessionTest::TearDown() {
    for (const auto& [path, bytes] : originals) {
        EXPECT_TRUE(readFile(path) == bytes) << path << " was changed";
    }
}

} // namespace orvane::test
