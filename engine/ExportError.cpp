#include "engine/ExportError.h"

namespace orvane {

namespace {

std::string describe(ExportError::Kind kind, const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    switch (kind) {
    case ExportError::Kind::cannotRead:
        return "Could not read " + name + ".";
    case ExportError::Kind::cannotDraw:
        return "Could not render " + name + ".";
    case ExportError::Kind::cannotWrite:
        return "Could not write " + name + ".";
    }
    return "Could not write " + name + ".";
}

} // namespace

ExportError::ExportError(Kind kind, std::filesystem::path path)
    : kind_(kind)
    , path_(std::move(path))
    , description_(describe(kind_, path_)) {}

} // namespace orvane
