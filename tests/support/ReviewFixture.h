#pragma once

#include "platform/Appearance.h"
#include "platform/SystemAppearance.h"
#include "screens/Environment.h"
#include "session/Session.h"
#include "support/TempDir.h"

#include <QSettings>
#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

// One generated photo of a review run.
struct PhotoSpec {
    std::string name; // with its extension, which picks the format
    int width = 60;
    int height = 40;
};

// A session in review on a folder "Trip" of generated grey photos with a generated mark, on a
// settings store of its own, with the environment the screens take. The first preview has been
// decoded when the constructor returns.
struct ReviewRun {
    explicit ReviewRun(const std::vector<PhotoSpec>& photos = {{"a.jpg"}, {"b.jpg"}, {"c.jpg"}},
                       bool recolorableMark = true);
    ~ReviewRun();

    // Waits for the background work and delivers its reports.
    void settle() { session->queue().waitUntilIdle(); }

    TempDir dir;
    std::filesystem::path folder;
    std::filesystem::path markFile; // 200 by 100 units: white, or red when not recolourable
    std::unique_ptr<Session> session;
    SystemAppearance system{design::ColorScheme::light};
    std::unique_ptr<AppearancePreference> appearance;
    std::unique_ptr<Environment> environment;
};

} // namespace orvane::test
