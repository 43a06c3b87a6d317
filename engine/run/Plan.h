#pragma once

#include "engine/mark/Mark.h"
#include "engine/stamping/Stamper.h"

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

// What happens when a copy's name is already taken on disk: replace that file, or keep it and
// give the copy the next free numbered name.
enum class ClashPolicy { overwrite, keepBoth };
inline constexpr std::array allClashPolicies{ClashPolicy::overwrite, ClashPolicy::keepBoth};

// The stored and typed words: "overwrite", "keepBoth".
std::string_view rawValue(ClashPolicy policy);
std::optional<ClashPolicy> clashPolicyFromRaw(std::string_view raw);

// How JPEG copies are encoded, and the words they are stored under.
inline constexpr std::array allJpegCopies{JpegCopies::keepOriginal, JpegCopies::reencode};
std::string_view rawValue(JpegCopies copies);
std::optional<JpegCopies> jpegCopiesFromRaw(std::string_view raw);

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

// A run as asked for.
struct Request {
    std::filesystem::path photoFolder;
    std::filesystem::path mark;
    std::string pattern = "{name}";       // as entered, not trimmed
    std::filesystem::path outputFolder{}; // empty: the default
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
