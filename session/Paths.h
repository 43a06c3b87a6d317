#pragma once

#include <QString>
#include <filesystem>

// The session and the screens speak in QString paths (empty for none); the engine speaks in
// std::filesystem::path. These two are the only crossing, so names with any bytes survive.
namespace orvane::paths {

std::filesystem::path toPath(const QString& path);
QString toQString(const std::filesystem::path& path);

// The last component of a folder path, ignoring a trailing separator ("/a/Trip/" gives "Trip").
QString folderName(const QString& folder);

} // namespace orvane::paths
