#pragma once

#include <QByteArray>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace orvane::test {

// A private X server (Xvfb) on a free display, and real input sent to it through the XTEST
// extension (xdotool), so that a program under test sees the events a user would cause; what
// the screen shows is read back with ImageMagick.
class VirtualDisplay {
public:
    // Whether Xvfb, xdotool and ImageMagick's import can be found on PATH.
    static bool available();

    // Starts the server with one screen of `screen` pixels at 24 bits; check `started`.
    explicit VirtualDisplay(QSize screen);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool started() const { return !name_.isEmpty(); }
    QString name() const { return name_; } // ":N"
    QString startError() const { return startError_; }

    // Runs xdotool with `arguments` (commands may be chained); its output, or nothing when it
    // failed or did not finish within `timeoutMs`.
    std::optional<QString> xdotool(const QStringList& arguments, int timeoutMs = 10000) const;

    // The first visible window whose title matches `titlePattern` (a regular expression),
    // waiting up to `timeoutMs` for one to appear.
    std::optional<QString> waitForWindow(const QString& titlePattern, int timeoutMs) const;
    // Whether a visible window's title matches `titlePattern` now.
    bool hasWindow(const QString& titlePattern) const;
    // Gives `window` the keyboard focus, as a window manager does when a dialog closes.
    bool focus(const QString& window) const;
    // The window's position and size on the screen.
    std::optional<QRect> geometry(const QString& window) const;

    // Key chords in xdotool's names ("Return", "ctrl+Left", "bracketleft"), typed in order to
    // whichever window has the keyboard focus.
    bool keys(const QStringList& chords) const;
    // Presses the left button at `from`, moves to `to` in `steps` small steps, releases it.
    // Screen coordinates.
    bool drag(QPoint from, QPoint to, int steps) const;

    // What the screen shows in `area` (screen coordinates): 8-bit red, green and blue for each
    // pixel, row by row, read with ImageMagick's import; nothing when that failed.
    std::optional<QByteArray> pixels(const QRect& area) const;

private:
    QProcess server_;
    QString name_;
    QString startError_;
};

} // namespace orvane::test
