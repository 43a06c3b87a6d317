#pragma once

#include <QString>

namespace orvane {

// Shows a file or folder in the desktop's file manager, selected in its parent folder.
class Revealer {
public:
    virtual ~Revealer() = default;
    virtual void reveal(const QString& path) = 0;
};

// Finder on macOS, Explorer on Windows; elsewhere the freedesktop file-manager interface over
// D-Bus, or, when no file manager answers there, the folder opened by the desktop's handler.
class DesktopRevealer : public Revealer {
public:
    void reveal(const QString& path) override;
};

} // namespace orvane
