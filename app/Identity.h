#pragma once

#include <QString>

namespace orvane {

// How the application names itself to the desktop: the names that place its settings in
// $XDG_CONFIG_HOME/Orvane/Orvane.conf, the desktop entry that groups its window with its icon,
// the version it was built as, and the window icon.
struct Identity {
    static QString name() { return QStringLiteral("Orvane"); }
    static QString organization() { return QStringLiteral("Orvane"); }
    static QString desktopFileName() { return QStringLiteral("io.github.orvane.Orvane"); }
    static QString version();

    // Gives the running application these names; once the QApplication exists.
    static void apply();
};

} // namespace orvane
