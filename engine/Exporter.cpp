/*
 * Decides a copy's output format and extension from its source's name, and finds a name not yet
 * taken on disk by numbering the stem. Both look only at names and at whether paths exist, never
 * opening a file.
 */
#include "engine/Exporter.h"

#include "engine/Text.h"

#include <system_error>

namespace orvane::Exporter {

namespace fs = std::filesystem;

namespace {

// The extension without its dot; empty for "name", ".hidden" and "name.".
std::string extensionOf(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext.size() > 1 ? ext.substr(1) : std::string();
}

bool somethingAt(const fs::path& path) {
    std::error_code error;
    // symlink_status: a dangling link is something too, and writing through it is not wanted.
    return fs::exists(fs::symlink_status(path, error));
}

} // namespace

OutputType outputType(const fs::path& source) {
    const std::string ext = extensionOf(source);
    const std::string lowered = text::asciiLowered(ext);
    if (lowered == "jpg" || lowered == "jpeg") {
        return {ImageFormat::jpeg, ext};
    }
    if (lowered == "heic" || lowered == "heif") {
        return {ImageFormat::heic, ext};
    }
    // An unknown or missing extension: "scan.PNG" gives jpeg with "jpg", while a recognised one
    // keeps its spelling, so "IMG.JPEG" stays "JPEG".
    return {ImageFormat::jpeg, "jpg"};
}

fs::path uniqued(const fs::path& proposed) {
    if (!somethingAt(proposed)) {
        return proposed;
    }
    const std::string ext = extensionOf(proposed);
    const std::string name = proposed.filename().string();
    // The stem drops only the last extension and its dot: "a.b.jpg" gives "a.b", and "name" keeps
    // the whole name.
    const std::string stem = ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1);
    const fs::path folder = proposed.parent_path();
    // Counts up from 2 with no upper bound, so when "a.jpg" is taken it tries "a 2.jpg", then "a
    // 3.jpg".
    for (long k = 2;; ++k) {
        std::string candidate = stem + " " + std::to_string(k);
        if (!ext.empty()) {
            candidate += "." + ext;
        }
        const fs::path path = folder / candidate;
        if (!somethingAt(path)) {
            return path;
        }
    }
}

} // namespace orvane::Exporter
