#pragma once

#include "support/TempDir.h"

#include <QSettings>
#include <QString>

namespace orvane::test {

// A settings store in a temporary file, never the user's.
struct Store {
    TempDir dir;
    QSettings settings{QString::fromStdString((dir / "settings.ini").string()),
                       QSettings::IniFormat};
};

} // namespace orvane::test
