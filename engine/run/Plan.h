#pragma once

#include "engine/mark/Mark.h"

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a run is before its first copy: the checks that let it start, with the sentence for the
// first one that fails, the photos it covers and where the copies go. The app and the batch
// tool both start their runs here, so they refuse and accept the same runs in the same words.
namespace orvane::run {

// The longest side of the preview a photo is shown and its auto colour sampled at.
inline constexpr int previewMaxPixels = 3000;

// Absolute, without "." and ".." and a trailing separator, links left as they are: the folder
// as the user named it. Empty stays empty.
std::filesystem::path namedFolder(const std::filesystem::path& folder);

// The folder's own name, whatever separators end it ("/a/Trip/" gives "Trip").
std::string folderName(const std::filesystem::path& folder);

// Where copies go unless another folder is chosen: the photo folder's sibling named after it
// with " watermarked". Empty for an empty photo folder.
std::filesystem::path defaultOutputFolder(const std::filesystem::path& photoFolder);

// A file-system failure as one line: the path it concerns, then the system's words.
std::string describe(const std::filesystem::filesystem_error& error);

// A mark read for drawing, or the sentence why it cannot be (the mark's own, or the file
// system's words).
struct LoadedMark {
    std::shared_ptr<Mark> mark;
    std::string problem;
};
LoadedMark loadMark(const std::filesystem::path& file);

// A run as asked for.
struct Request {
    std::filesystem::path photoFolder;
    std::filesystem::path mark;
    std::string pattern = "{name}";       // as entered, not trimmed
    std::filesystem::path outputFolder{}; // empty: the default
    // The mark as already loaded from `mark`, or the sentence why it could not be; both empty
    // to have it loaded here.
    std::shared_ptr<Mark> loadedMark{};
    std::string markProblem{};
};

// A run that passed every check.
struct Plan {
    std::vector<std::filesystem::path> photos; // in the file browser's order
    std::filesystem::path outputFolder;
    std::string folderName; // the photo folder's, for {folder}
    std::shared_ptr<Mark> mark;
};

// The plan, or the sentence of the first check that failed.
struct Start {
    std::optional<Plan> plan;
    std::string problem;
};

// The checks in their order: the mark reads as an SVG, the folder holds photos, a pattern that
// is not blank names each photo apart ({name} or {n}), and the output folder is not the photo
// folder, through links, "." or "..". Reads the mark and lists the folder; writes nothing.
Start plan(const Request& request);

} // namespace orvane::run
