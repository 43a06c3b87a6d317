#pragma once

#include "engine/CopyChoices.h"
#include "engine/run/Plan.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The file each photo of a run is copied to. A name is the pattern filled in for the photo,
// with the photo's own extension (JPEG and HEIC) or "jpg"; two photos of one run never share a
// name, and under keepBoth no file already on disk is replaced.
namespace orvane::run {

struct Naming {
    std::string pattern = "{name}"; // as entered; blank means {name}
    std::filesystem::path outputFolder;
    std::string folderName; // the photo folder's, for {folder}
    ClashPolicy clash = ClashPolicy::overwrite;
};

// What the pattern names the photo at `index` (from 0) of `count`, taken on `taken`
// (year-month-day), before any numbering.
std::filesystem::path candidateName(const Naming& naming, const std::filesystem::path& photo,
                                    std::int64_t index, std::int64_t count,
                                    const std::optional<std::string>& taken);

// Answers whether another photo of the run already has a name.
using GivenInRun = std::function<bool(const std::filesystem::path&)>;

// The candidate, numbered past names given to other photos of the run ("a 2.jpg", ...) and,
// under keepBoth, past anything on disk.
std::filesystem::path outputName(const Naming& naming, const std::filesystem::path& candidate,
                                 const GivenInRun& given);

// Every photo's name at once, in order; `takenDays` lines up with `photos` (missing: undated).
std::vector<std::filesystem::path>
outputNames(const Naming& naming, const std::vector<std::filesystem::path>& photos,
            const std::vector<std::optional<std::string>>& takenDays);

} // namespace orvane::run
