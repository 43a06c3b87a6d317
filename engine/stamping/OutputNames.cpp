#include "engine/stamping/OutputNames.h"

#include "engine/Text.h"

#include <system_error>

namespace orvane::stamping {

namespace fs = std::filesystem;

namespace {

// The extension without its dot; empty for "name", ".hidden" and "name.".
std::string extensionOf(const fs::path& path) {
    const std::string ext = path.extension().string();
    return ext.size() > 1 ? ext.substr(1) : std::string();
}

// The first of "stem 2.ext", "stem 3.ext", ... in the same folder that `taken` does not claim.
fs::path firstNumbered(const fs::path& proposed,
                       const std::function<bool(const fs::path&)>& taken) {
    const std::string ext = extensionOf(proposed);
    const std::string name = proposed.filename().string();
    const std::string stem = ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1);
    const fs::path folder = proposed.parent_path();
    for (long k = 2;; ++k) {
        std::string candidate = stem + " " + std::to_string(k);
        if (!ext.empty()) {
            candidate += "." + ext;
        }
        fs::path path = folder / candidate;
        if (!taken(path)) {
            return path;
        }
    }
}

} // namespace

bool somethingAt(const fs::path& path) {
    std::error_code error;
    // symlink_status: a dangling link is something too, and writing through it is not wanted.
    return fs::exists(fs::symlink_status(path, error));
}

OutputType outputType(const fs::path& source) {
    const std::string ext = extensionOf(source);
    const std::string lowered = text::asciiLowered(ext);
    if (lowered == "jpg" || lowered == "jpeg") {
        return {ImageFormat::jpeg, ext};
    }
    if (lowered == "heic" || lowered == "heif") {
        return {ImageFormat::heic, ext};
    }
    return {ImageFormat::jpeg, "jpg"};
}

fs::path uniqued(const fs::path& proposed) {
    return somethingAt(proposed) ? firstNumbered(proposed, somethingAt) : proposed;
}

fs::path runOutputPath(const fs::path& candidate, bool keepExisting,
                       const std::function<bool(const fs::path&)>& givenInRun) {
    const fs::path chosen = keepExisting ? uniqued(candidate) : candidate;
    if (!givenInRun(chosen)) {
        return chosen;
    }
    return firstNumbered(candidate, [&](const fs::path& path) {
        return givenInRun(path) || (keepExisting && somethingAt(path));
    });
}

} // namespace orvane::stamping
