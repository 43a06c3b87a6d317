#pragma once

#include "engine/CopyChoices.h"
#include "engine/Placement.h"
#include "engine/run/Plan.h"

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The headless batch stamper: every photo of a folder stamped with one placement, with the
// same checks, names and sentences as the app. main() only wires it to the terminal.
namespace orvane::stamptool {

struct Options {
    std::filesystem::path mark;
    Placement placement;            // as stored: clamped to each photo, auto resolved per photo
    std::string pattern = "{name}"; // as entered (not trimmed)
    ClashPolicy clash = defaultClashPolicy;
    std::optional<std::filesystem::path>
        output;   // default: the photo folder's " watermarked" sibling
    int jobs = 0; // 0: one per core
    JpegCopies jpegCopies = defaultJpegCopies;
    bool quiet = false;
    std::filesystem::path photos;
};

// What the command line asked for: options to run, the usage text, or a usage error.
struct Command {
    std::optional<Options> options;
    bool help = false;
    std::string error; // set for bad usage
};

Command parseArguments(const std::vector<std::string>& arguments);

std::string usage();

// Exit statuses.
inline constexpr int succeeded = 0;
inline constexpr int somePhotosFailed = 1;
inline constexpr int badSetup = 2;

// Runs the checks, then stamps every photo with `options.jobs` workers. Failures are reported
// on `errors` as the photo's file name, ": " and the sentence; the last line on `out` says how
// many copies were written and where. A progress bar goes to `errors` when `progress` is set.
int run(const Options& options, std::ostream& out, std::ostream& errors, bool progress);

} // namespace orvane::stamptool
