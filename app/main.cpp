// Orvane: watermark a folder of photos by hand with an SVG mark.
#include "app/Appearance.h"
#include "app/Environment.h"
#include "app/MainWindow.h"
#include "app/SystemAppearance.h"
#include "app/Updater.h"
#include "app/design/PolaroidMark.h"
#include "app/design/Theme.h"
#include "screens/PortalChooser.h"
#include "screens/Revealer.h"
#include "session/Session.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Orvane"));
    QApplication::setDesktopFileName(QStringLiteral("orvane"));

    // Read before the look replaces the platform's palette.
    orvane::SystemAppearance system;
    QApplication::setStyle(QStringLiteral("Fusion"));

    orvane::Session session(
        orvane::SessionServices{.chooser = std::make_shared<orvane::PortalChooser>()});
    orvane::Updater updater;
    orvane::AppearancePreference appearance(session.defaults(), system);
    orvane::Theme::instance().installPalette();
    QApplication::setWindowIcon(orvane::PolaroidMark::icon());
    orvane::DesktopRevealer revealer;
    orvane::Environment environment{session, appearance, &revealer};

    orvane::MainWindow window(environment, updater);
    window.show();
    const int status = QApplication::exec();
    // Copies still queued are written before the process ends.
    session.waitUntilIdle();
    return status;
}
