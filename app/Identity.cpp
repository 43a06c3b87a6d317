/*
 * Hands QApplication the application's fixed names, its version from the ORVANE_VERSION build
 * macro, and the logo as window icon. The QApplication must already exist.
 */
#include "app/Identity.h"

#include "design/Logo.h"

#include <QApplication>

namespace orvane {

QString Identity::version() {
    return QStringLiteral(ORVANE_VERSION);
}

void Identity::apply() {
    QApplication::setOrganizationName(organization());
    QApplication::setApplicationName(name());
    QApplication::setApplicationDisplayName(name());
    QApplication::setApplicationVersion(version());
    QApplication::setDesktopFileName(desktopFileName());
    QApplication::setWindowIcon(design::Logo::icon());
}

} // namespace orvane
