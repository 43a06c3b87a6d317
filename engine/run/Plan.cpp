/*
 * Checks whether a run can start and builds its plan. plan runs the checks in order and returns at
 * the first failure with its sentence. Folders are put in their named form by namedFolder; only
 * the comparison of the output and photo folders resolves links, through resolvedFolder. Listing
 * the photo folder is the only other use of the file system.
 */
#include "engine/run/Plan.h"

#include "engine/Text.h"
#include "engine/photo/PhotoReader.h"

#include <system_error>

namespace orvane::run {

namespace fs = std::filesystem;

namespace {

// Resolving links as well: an alias of the photo folder would overwrite the originals too.
fs::path resolvedFolder(const fs::path& folder) {
    std::error_code error;
    const fs::path named = namedFolder(folder);
    // weakly_canonical resolves links in the part that exists, so an output folder not yet created
    // still compares correctly.
    const fs::path resolved = fs::weakly_canonical(named, error);
    // On failure the named forms are compared instead.
    return error ? named : resolved;
}

bool namesEachPhoto(std::string_view pattern) {
    const std::string_view trimmed = text::trimmedSpaces(pattern);
    // Only these tokens differ from photo to photo; {date} or {folder} alone would repeat names.
    // Blank counts, as it means {name}.
    return trimmed.empty() || trimmed.find("{name}") != std::string_view::npos ||
           trimmed.find("{n}") != std::string_view::npos;
}

} // namespace

fs::path namedFolder(const fs::path& folder) {
    if (folder.empty()) {
        return {};
    }
    std::error_code error;
    fs::path p = fs::absolute(folder, error);
    // lexically_normal drops "." and "..", but leaves "/a/Trip/" with an empty filename.
    p = (error ? folder : p).lexically_normal();
    // The empty last element is dropped, so "/a/Trip/" becomes "/a/Trip"; the root "/" is left as
    // it is.
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) {
        p = p.parent_path();
    }
    return p;
}

std::string folderName(const fs::path& folder) {
    return namedFolder(folder).filename().string();
}

fs::path defaultOutputFolder(const fs::path& photoFolder) {
    if (photoFolder.empty()) {
        return {};
    }
    const fs::path folder = namedFolder(photoFolder);
    // "/a/Trip" gives "/a/Trip watermarked".
    return folder.parent_path() / (folder.filename().string() + " watermarked");
}

std::string describe(const fs::filesystem_error& error) {
    std::string message = error.code().message();
    // Without a path the system's words stand alone.
    if (!error.path1().empty()) {
        message = error.path1().string() + ": " + message;
    }
    return message;
}

Start plan(const Request& request) {
    if (request.markProblem) {
        // Checked first, before the folder is even listed.
        return {std::nullopt, *request.markProblem};
    }
    Plan plan;
    const fs::path folder = namedFolder(request.photoFolder);
    plan.folderName = folderName(folder);
    plan.photos = photo::photos(folder);
    if (plan.photos.empty()) {
        // An unlistable folder also lands here, as its list comes back empty.
        return {std::nullopt, "No JPEG, TIFF, PNG, or HEIC files in " + plan.folderName + "."};
    }
    if (!namesEachPhoto(request.pattern)) {
        return {std::nullopt, "The filename pattern needs {name} or {n}, or every photo would "
                              "get the same name."};
    }
    plan.outputFolder = request.outputFolder.empty() ? defaultOutputFolder(folder)
                                                     : namedFolder(request.outputFolder);
    // Comparing resolved paths catches a link to the photo folder, or "." and ".." routes to it.
    if (resolvedFolder(plan.outputFolder) == resolvedFolder(folder)) {
        return {std::nullopt, "The output folder is the photo folder itself, which would "
                              "overwrite the originals. Choose another."};
    }
    return {std::move(plan), {}};
}

} // namespace orvane::run
