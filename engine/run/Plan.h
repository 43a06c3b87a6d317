#pragma once

#include <filesystem>
#include <optional>
#include <string>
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

// A run as asked for. The mark is read by the caller, however it reads marks; the plan only
// hears how that went.
struct Request {
    std::filesystem::path photoFolder;
    // Why the mark cannot be drawn (its own sentence or the file system's words); none when it
    // was read as a mark.
    std::optional<std::string> markProblem{};
    std::string pattern = "{name}";       // as entered, not trimmed
    std::filesystem::path outputFolder{}; // empty: the default
};

// A run that passed every check.
struct Plan {
    std::vector<std::filesystem::path> photos; // in the file browser's order
    std::filesystem::path outputFolder;
    std::string folderName; // the photo folder's, for {folder}
};

// The plan, or the sentence of the first check that failed.
struct Start {
    std::optional<Plan> plan;
    std::string problem;
};

// The checks in their order: the mark was read, the folder holds photos, a pattern that is not
// blank names each photo apart ({name} or {n}), and the output folder is not the photo folder,
// through links, "." or "..". Lists the folder; writes nothing.
Start plan(const Request& request);

} // namespace orvane::run
