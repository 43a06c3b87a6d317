#include "engine/ExportError.h"

namespace orvane {

namespace {

std::string describe(ExportError::Kind kind, const std::filesystem::path& url) {
    const std::string name = url.filename().string();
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

ExportError::ExportError(Kind kind, std::filesystem::path url)
    : kind_(kind)
    , url_(std::move(url))
    , description_(describe(kind_, url_)) {}

} // namespace orvane
