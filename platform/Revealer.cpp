/*
 * Shows a path in the platform's file manager. macOS and Windows start their own file manager
 * detached and do not check how it ends. Elsewhere, with D-Bus, it asks the freedesktop
 * FileManager1 service to show the item, and turns to xdg-open on the folder when the bus is
 * unconnected or the call fails; without D-Bus it goes to xdg-open directly. Failure reaches the
 * optional callback, possibly after reveal has returned.
 */
#include "platform/Revealer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#if defined(ORVANE_HAVE_DBUS) && !defined(Q_OS_MACOS) && !defined(Q_OS_WIN)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

namespace orvane {
namespace {

// The callback is optional; an empty one is skipped.
void report(const Revealer::Failed& failed) {
    if (failed) {
        failed();
    }
}

#if !defined(Q_OS_MACOS) && !defined(Q_OS_WIN)
// The desktop's handler for folders. Its exit status tells whether anything could open the
// folder, so it is run here rather than detached, and left to end in its own time.
void openFolder(const QString& path, const Revealer::Failed& failed) {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        report(failed);
        return;
    }
    // Parented to the application object, so it is not left orphaned; each ending path below
    // deletes it with deleteLater.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({path});
    // The handler's output and errors are discarded.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed](QProcess::ProcessError error) {
                         // A process that fails to start never emits finished, so this is its only
                         // report and cleanup; crashes and other errors end in finished instead.
                         if (error == QProcess::FailedToStart) {
                             report(failed);
                             process->deleteLater();
                         }
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int code, QProcess::ExitStatus status) {
                         // A crash or any nonzero exit status counts as failure.
                         if (status != QProcess::NormalExit || code != 0) {
                             report(failed);
                         }
                         process->deleteLater();
                     });
    process->start();
}
#endif

} // namespace

void DesktopRevealer::reveal(const QString& path, Failed failed) {
    // Nothing can be shown where nothing is.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        report(failed);
        return;
    }
#if defined(Q_OS_MACOS)
    QProcess::startDetached(QStringLiteral("/usr/bin/open"), {QStringLiteral("-R"), path});
#elif defined(Q_OS_WIN)
    QProcess::startDetached(QStringLiteral("explorer.exe"),
                            {QStringLiteral("/select,") + QDir::toNativeSeparators(path)});
#elif defined(ORVANE_HAVE_DBUS)
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(path, failed);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, left empty here.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous, so that a file manager slow to start never freezes the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [path, failed](QDBusPendingCallWatcher* finished) {
                         // An error reply, including one where no file manager service is on the
                         // bus, falls back to xdg-open; the watcher deletes itself either way.
                         if (finished->isError()) {
                             openFolder(path, failed);
                         }
                         finished->deleteLater();
                     });
#else
    openFolder(path, failed);
#endif
}

} // namespace orvane
