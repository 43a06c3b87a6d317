/*
 * Builds every part of the application in its constructor, in the order each part needs the
 * others. run() then places and shows the window and runs Qt's event loop. After the loop ends it
 * waits for the session's queue to go idle, and only then returns the loop's exit status.
 */
#include "app/Application.h"

#include "app/MainWindow.h"
#include "app/Updater.h"
#include "design/Accessibility.h"
#include "design/FocusRing.h"
#include "design/Font.h"
#include "design/Theme.h"
#include "design/ToolTips.h"
#include "platform/Appearance.h"
#include "platform/PortalChooser.h"
#include "platform/Revealer.h"
#include "platform/SystemAppearance.h"
#include "screens/Environment.h"
#include "session/Session.h"

#include <QApplication>

namespace orvane {

Application::Application() {
    // Read before the look replaces the platform's palette.
    system_ = std::make_unique<SystemAppearance>();
    QApplication::setStyle(QStringLiteral("Fusion"));
    design::Accessibility::install();
    design::FocusRing::install();
    design::ToolTips::install();
    design::Font::installApplicationFont();

    session_ =
        std::make_unique<Session>(SessionServices{.chooser = std::make_shared<PortalChooser>()});
    updater_ = std::make_unique<Updater>();
    // The preference is built from the session's settings store and from the system appearance, so
    // both must exist before it. The theme's palette is installed only after the preference.
    appearance_ = std::make_unique<AppearancePreference>(session_->defaults(), *system_);
    design::Theme::instance().installPalette();
    revealer_ = std::make_unique<DesktopRevealer>();
    environment_ =
        std::make_unique<Environment>(Environment{*session_, *appearance_, revealer_.get()});
    // The window comes last because it holds the environment and the updater by reference. The
    // members are destroyed in reverse order of declaration, so the window is destroyed first.
    window_ = std::make_unique<MainWindow>(*environment_, *updater_);
}

Application::~Application() = default;

int Application::run() {
    window_->placeOnScreen();
    window_->show();
    // This blocks until the application quits. Its status is kept and returned only after the
    // queue has drained.
    const int status = QApplication::exec();
    // Copies still queued are written before the process ends.
    session_->queue().waitUntilIdle();
    return status;
}

} // namespace orvane
