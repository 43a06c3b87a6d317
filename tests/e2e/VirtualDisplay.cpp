/*
 * Runs a private Xvfb server and drives it through child processes. The constructor launches Xvfb
 * and reads back the display number it reports, which becomes name_. Each query or input method
 * then starts xdotool with DISPLAY set to that name and waits for it to finish. pixels runs import
 * in the same way. Every helper returns nothing or false when its tool fails, exits nonzero or
 * overruns its timeout, so callers check started() before using the display. The destructor stops
 * the server, first with terminate and then with kill.
 */
#include "VirtualDisplay.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

namespace orvane::test {

namespace {

// Bounds two separate waits in the constructor, one for Xvfb to launch and one for it to report
// its display number, so construction can take up to about 40 seconds.
constexpr int serverStartTimeoutMs = 20000;
// Poll step for both the constructor's reads from the server and waitForWindow's pauses between
// searches.
constexpr int pollIntervalMs = 50;

// Formats a screen coordinate as one xdotool argument for drag's command list.
QString coordinate(int value) {
    return QString::number(value);
}

} // namespace

// Checks only that the three programs are on PATH, not that they run, so a test can skip itself
// instead of failing later in the constructor.
bool VirtualDisplay::available() {
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty();
}

VirtualDisplay::VirtualDisplay(QSize screen) {
    // -displayfd picks a free display and writes its number to the given descriptor, here the
    // pipe QProcess reads as standard output; it is written once the server accepts clients.
    // Its warnings (keymaps, fonts) are dropped: unread, they could fill the pipe and stall it.
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"),
                   QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                   QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    // On either failure path name_ stays empty, so started() reports false and startError() holds
    // the reason.
    if (!server_.waitForStarted(serverStartTimeoutMs)) {
        startError_ = QStringLiteral("Xvfb did not start: ") + server_.errorString();
        return;
    }
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    // The loop ends on a complete line, on timeout, or when Xvfb exits; the last condition keeps a
    // server that died at startup from costing the full 20 seconds.
    while (!number.contains('\n') && clock.elapsed() < serverStartTimeoutMs &&
           server_.state() == QProcess::Running) {
        server_.waitForReadyRead(pollIntervalMs);
        number += server_.readAllStandardOutput();
    }
    bool ok = false;
    // trimmed drops the newline, so "99\n" gives 99 and a name of ":99"; no output at all makes
    // toInt fail and sets the error.
    const int display = number.trimmed().toInt(&ok);
    if (!ok) {
        startError_ = QStringLiteral("Xvfb did not report a display number");
        return;
    }
    // This is the only place name_ becomes non-empty, which is all started() tests.
    name_ = QStringLiteral(":") + QString::number(display);
}

// A server that ignores terminate for five seconds is killed, so a stuck Xvfb is not left running
// after the test.
VirtualDisplay::~VirtualDisplay() {
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        if (!server_.waitForFinished(5000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
}

// Each call starts a fresh xdotool process with the system environment plus DISPLAY naming this
// server. The output is returned untrimmed, and callers trim it.
std::optional<QString> VirtualDisplay::xdotool(const QStringList& arguments, int timeoutMs) const {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), name_);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    // A hung tool is killed and reaped for up to one more second, so one call costs at most
    // timeoutMs plus a second.
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished(1000);
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

// Searches once with no retry; empty output counts as no window.
bool VirtualDisplay::hasWindow(const QString& titlePattern) const {
    const auto found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"), titlePattern});
    return found && !found->trimmed().isEmpty();
}

std::optional<QString> VirtualDisplay::waitForWindow(const QString& titlePattern,
                                                     int timeoutMs) const {
    QElapsedTimer clock;
    clock.start();
    // The do-while searches at least once, even with a timeout of zero.
    do {
        const auto found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), titlePattern});
        if (found && !found->trimmed().isEmpty()) {
            // xdotool prints one window id per line; only the first is kept, so
            // "4194305\n4194312\n" gives "4194305".
            return found->trimmed().split(u'\n').first().trimmed();
        }
        QThread::msleep(pollIntervalMs);
    } while (clock.elapsed() < timeoutMs);
    return std::nullopt;
}

// --sync makes xdotool wait until the focus has actually moved, so keys sent right after reach
// this window.
bool VirtualDisplay::focus(const QString& window) const {
    return xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}).has_value();
}

std::optional<QRect> VirtualDisplay::geometry(const QString& window) const {
    const auto shell =
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    if (!shell) {
        return std::nullopt;
    }
    // Lines of NAME=value: WINDOW, X, Y, WIDTH, HEIGHT, SCREEN.
    QRect rect;
    // WINDOW and SCREEN lines are ignored. A field that is missing leaves that part of the QRect
    // at its default. moveLeft and moveTop keep the size, and setWidth and setHeight keep the
    // position, so line order does not matter: "X=10 Y=20 WIDTH=300 HEIGHT=200" gives QRect(10,
    // 20, 300, 200).
    for (const QString& line : shell->split(u'\n', Qt::SkipEmptyParts)) {
        const QString field = line.section(u'=', 0, 0);
        const int value = line.section(u'=', 1).toInt();
        if (field == u"X") {
            rect.moveLeft(value);
        } else if (field == u"Y") {
            rect.moveTop(value);
        } else if (field == u"WIDTH") {
            rect.setWidth(value);
        } else if (field == u"HEIGHT") {
            rect.setHeight(value);
        }
    }
    return rect;
}

// Every chord is its own argument after "--delay 60", so xdotool types them in the order given, 60
// milliseconds apart.
bool VirtualDisplay::keys(const QStringList& chords) const {
    // A short pause between keys, as a typist leaves, so no press is merged or reordered.
    return xdotool(
               QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} +
               chords)
        .has_value();
}

std::optional<QByteArray> VirtualDisplay::pixels(const QRect& area) const {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), name_);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("import"),
               {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                QStringLiteral("%1x%2+%3+%4")
                    .arg(area.width())
                    .arg(area.height())
                    .arg(area.x())
                    .arg(area.y()),
                QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgb:-")});
    // Screen capture gets a fixed ten-second limit, separate from any xdotool timeout.
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished(1000);
        return std::nullopt;
    }
    QByteArray bytes = tool.readAllStandardOutput();
    // Output is accepted only when it holds exactly three bytes per pixel, e.g. 3600 for a 30×40
    // area. Casting the width first makes the product a qsizetype, so large areas do not overflow
    // int.
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0 ||
        bytes.size() != qsizetype(area.width()) * area.height() * 3) {
        return std::nullopt;
    }
    return bytes;
}

bool VirtualDisplay::drag(QPoint from, QPoint to, int steps) const {
    // A single xdotool run chains press, moves and release, so no process start-up falls between
    // them. It pauses 0.1 s before pressing and before releasing, and 0.03 s before each step.
    QStringList commands{QStringLiteral("mousemove"), coordinate(from.x()),
                         coordinate(from.y()),        QStringLiteral("sleep"),
                         QStringLiteral("0.1"),       QStringLiteral("mousedown"),
                         QStringLiteral("1")};
    for (int step = 1; step <= steps; ++step) {
        // Division of a QPoint rounds to the nearest integer. From (0,0) to (10,0) in 3 steps this
        // gives x = 3, 7, 10, so the last step lands exactly on `to`. With zero or negative steps
        // the loop is skipped, and the button is pressed and released at `from`.
        const QPoint at = from + (to - from) * step / steps;
        commands << QStringLiteral("sleep") << QStringLiteral("0.03") << QStringLiteral("mousemove")
                 << coordinate(at.x()) << coordinate(at.y());
    }
    commands << QStringLiteral("sleep") << QStringLiteral("0.1") << QStringLiteral("mouseup")
             << QStringLiteral("1");
    return xdotool(commands).has_value();
}

} // namespace orvane::test
