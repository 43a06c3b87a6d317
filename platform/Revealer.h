#pragma once

#include <QString>
#include <functional>

namespace orvane {

// Shows a file or folder in the desktop's file manager, selected in its parent folder.
class Revealer {
public:
    // Called, on the main thread and perhaps later, when nothing on the desktop could show it.
    using Failed = std::function<void()>;

    virtual ~Revealer() = default;
    virtual void reveal(const QString& path, Failed failed = {}) = 0;
};

// Finder on macOS, Explorer on Windows; elsewhere the freedesktop file-manager interface over
// D-Bus, or, when no file manager answers there, the folder opened by the desktop's handler
// (xdg-open). It fails when that is missing too or reports that it could not.
class DesktopRevealer : public Revealer {
public:
    void reveal(const QString& path, Failed failed = {}) override;
};

} // namespace orvane
