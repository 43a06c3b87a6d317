/*
 * Converts between QString paths and std::filesystem paths, through wide strings on Windows and
 * Qt's local file-name encoding elsewhere, and gets a folder's name through the engine.
 */
#include "session/Paths.h"

#include "engine/run/Plan.h"

#include <QFile>

namespace orvane::paths {

std::filesystem::path toPath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString toQString(const std::filesystem::path& path) {
#ifdef _WIN32
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

QString folderName(const QString& folder) {
    return toQString(std::filesystem::path(run::folderName(toPath(folder))));
}

} // namespace orvane::paths
