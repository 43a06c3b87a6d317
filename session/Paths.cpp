#include "session/Paths.h"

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
    std::filesystem::path p = toPath(folder).lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p.parent_path() != p) {
        p = p.parent_path();
    }
    return toQString(p.filename());
}

} // namespace orvane::paths
