// libvips comes first: GLib names a member "signals", which Qt defines as a keyword.
#include "support/PhotoFixtures.h"
#include "support/StampFixtures.h"

#include "support/ReviewFixture.h"

#include <fstream>
#include <map>
#include <utility>

namespace orvane::test {

ReviewRun::ReviewRun(const std::vector<PhotoSpec>& photos, bool recolorableMark) {
    folder = dir / "Trip";
    std::filesystem::create_directories(folder);
    // Photos of one size are the same picture: encode each size once and copy it, which
    // keeps runs of thousands of photos quick to make.
    std::map<std::pair<int, int>, std::filesystem::path> made;
    for (const PhotoSpec& photo : photos) {
        const auto target = folder / photo.name;
        const auto [found, fresh] = made.try_emplace({photo.width, photo.height}, target);
        if (fresh) {
            writePhoto(solid(photo.width, photo.height, {128, 128, 128}), target);
        } else if (found->second != target) {
            std::filesystem::copy_file(found->second, target,
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    markFile = dir / "mark.svg";
    std::ofstream(markFile) << rectangleSvg(200, 100, recolorableMark ? "white" : "#d02020");

    auto settings = std::make_unique<QSettings>(
        QString::fromStdString((dir / "settings.ini").string()), QSettings::IniFormat);
    settings->setValue("helpSeen", true);
    settings->setValue("folderPath", QString::fromStdString(folder.string()));
    settings->setValue("svgPath", QString::fromStdString(markFile.string()));
    session = std::make_unique<Session>(Session::Services{.defaults = std::move(settings)});
    appearance = std::make_unique<AppearancePreference>(session->defaults(), system);
    environment = std::make_unique<Environment>(Environment{*session, *appearance});
    session->start();
    settle();
}

ReviewRun::~ReviewRun() {
    if (session) {
        session->queue().waitUntilIdle();
    }
}

} // namespace orvane::test
