/*
 * Builds the user-facing sentence of an export error once, at construction, from its kind and the
 * path's last component, and keeps it in the error so what() can hand out a pointer that lives as
 * long as the error does.
 */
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
    // Reached only for a kind outside the enum.
    return "Could not write " + name + ".";
}

} // namespace

ExportError::ExportError(Kind kind, std::filesystem::path path)
    : kind_(kind)
    , path_(std::move(path))
    , description_(describe(kind_, path_)) {}

ExportError ExportError::missingDecoders(std::filesystem::path source) {
    ExportError error(Kind::cannotRead, std::move(source));
    // Replaces the sentence the constructor built; the kind stays cannotRead.
    error.description_ =
        "Could not read " + error.path_.filename().string() + ": its decoder is not installed.";
    return error;
}

} // namespace orvane
