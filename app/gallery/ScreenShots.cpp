#include "app/gallery/Gallery.h"

#include "app/Appearance.h"
#include "app/ContentView.h"
#include "app/Environment.h"
#include "app/HeaderButtons.h"
#include "app/MainWindow.h"
#include "app/SystemAppearance.h"
#include "app/Updater.h"
#include "screens/HelpSheet.h"
#include "session/Session.h"

#include <QSettings>
#include <QTemporaryDir>

namespace orvane::gallery {
namespace {

// A session on a settings store of its own, never the user's, kept for the whole rendering.
struct Run {
    QTemporaryDir dir;
    Session session{[this] {
        Session::Services services;
        services.defaults =
            std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
        return services;
    }()};
    SystemAppearance system{ColorScheme::light};
    // Follows the theme the gallery sets; stores nothing, so it never forces one.
    AppearancePreference appearance{session.defaults(), system};
    Updater updater;
    Environment environment{session, appearance};
};

Run& run() {
    static Run r;
    return r;
}

} // namespace

std::vector<Shot> screenShots() {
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
        {QStringLiteral("help-sheet"),
         [] { return std::unique_ptr<QWidget>(std::make_unique<HelpSheet>(run().session)); },
         {}},
    };
}

} // namespace orvane::gallery
