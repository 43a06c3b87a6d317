#include "platform/PortalChooser.h"

#include "platform/FileDialogChooser.h"

#if defined(ORVANE_HAVE_DBUS) && !defined(Q_OS_MACOS) && !defined(Q_OS_WIN)
#include "platform/PortalRequest.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFile>
#include <QUrl>
#include <QWidget>
#endif

namespace orvane {
namespace {

#if defined(ORVANE_HAVE_DBUS) && !defined(Q_OS_MACOS) && !defined(Q_OS_WIN)

// The window the portal's dialog belongs to. Only X11 windows can be named this simply; on
// Wayland the dialog comes up without a parent.
QString parentWindow() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return {};
    }
    const QWidget* window = QApplication::activeWindow();
    return window ? QStringLiteral("x11:") + QString::number(window->winId(), 16) : QString();
}

PortalFilters filters(const QStringList& fileTypes) {
    PortalFilter filter{.name = FileDialogChooser::filterName(fileTypes)};
    for (const QString& pattern : FileDialogChooser::filterPatterns(fileTypes)) {
        filter.patterns.append({.kind = 0, .pattern = pattern});
    }
    return {filter};
}

// The portal has no option that offers or withholds "new folder": its dialog decides, so the
// request's canCreateFolders has no say here.
QVariantMap openFileOptions(const ChooserRequest& request) {
    QVariantMap options{{QStringLiteral("modal"), true}};
    if (!request.prompt.isEmpty()) {
        options.insert(QStringLiteral("accept_label"), request.prompt);
    }
    if (request.kind == ChooserRequest::Kind::folder) {
        options.insert(QStringLiteral("directory"), true);
    } else if (!request.fileTypes.isEmpty()) {
        options.insert(QStringLiteral("filters"), QVariant::fromValue(filters(request.fileTypes)));
    }
    if (!request.startFolder.isEmpty()) {
        // A file-system path in its own encoding, NUL-terminated.
        QByteArray folder = QFile::encodeName(request.startFolder);
        folder.append('\0');
        options.insert(QStringLiteral("current_folder"), folder);
    }
    return options;
}

// Only a local file is of use; anything else is as good as nothing chosen.
std::optional<QString> localPath(const QStringList& uris) {
    if (uris.isEmpty()) {
        return std::nullopt;
    }
    const QUrl url(uris.front());
    if (!url.isLocalFile() || url.toLocalFile().isEmpty()) {
        return std::nullopt;
    }
    return url.toLocalFile();
}

#endif

} // namespace

PortalChooser::PortalChooser(Fallback fallback)
    : fallback_(fallback ? std::move(fallback) : [](const ChooserRequest& request) {
        return FileDialogChooser().choose(request);
    }) {}

std::optional<QString> PortalChooser::choose(const ChooserRequest& request) {
#if defined(ORVANE_HAVE_DBUS) && !defined(Q_OS_MACOS) && !defined(Q_OS_WIN)
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        PortalRequest portal(bus);
        const QString title = request.message.isEmpty() ? request.prompt : request.message;
        const PortalRequest::Answer answer =
            portal.openFile(parentWindow(), title, openFileOptions(request));
        switch (answer.outcome) {
        case PortalRequest::Outcome::chosen:
            return localPath(answer.uris);
        case PortalRequest::Outcome::cancelled:
            return std::nullopt;
        case PortalRequest::Outcome::failed:
            break;
        }
    }
#endif
    return fallback_(request);
}

} // namespace orvane
