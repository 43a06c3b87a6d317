/*
 * Turns a run's naming choices into one output path per photo. candidateName fills the pattern and
 * adds the extension of the output type; outputName hands that to runOutputPath with the clash
 * policy. outputNames walks the photos in order, keeping a set of names already chosen so that
 * each later photo is numbered past earlier ones; the first photo with a given candidate keeps it
 * unnumbered.
 */
#include "engine/run/Naming.h"

#include "engine/run/NamePattern.h"
#include "engine/stamping/OutputNames.h"

namespace orvane::run {

namespace fs = std::filesystem;

fs::path candidateName(const Naming& naming, const fs::path& photo, std::int64_t index,
                       std::int64_t count, const std::optional<std::string>& taken) {
    const std::string name = run::renderName(naming.pattern, {
                                                                 .stem = photo.stem().string(),
                                                                 .index = index,
                                                                 .count = count,
                                                                 .date = taken,
                                                                 .folder = naming.folderName,
                                                             });
    // A PNG or TIFF source gets "jpg": "IMG_1.png" under "{name}" becomes IMG_1.jpg in the output
    // folder.
    return naming.outputFolder / (name + "." + stamping::outputType(photo).extension);
}

fs::path outputName(const Naming& naming, const fs::path& candidate, const GivenInRun& given) {
    // Only keepBoth also looks at the disk; under overwrite only names of this run are avoided.
    return stamping::runOutputPath(candidate, naming.clash == ClashPolicy::keepBoth, given);
}

std::vector<fs::path> outputNames(const Naming& naming, const std::vector<fs::path>& photos,
                                  const std::vector<std::optional<std::string>>& takenDays) {
    std::vector<fs::path> names;
    std::set<fs::path> given;
    const auto count = static_cast<std::int64_t>(photos.size());
    for (std::size_t i = 0; i < photos.size(); ++i) {
        // A shorter `takenDays` leaves the remaining photos undated.
        const auto taken = i < takenDays.size() ? takenDays[i] : std::nullopt;
        const fs::path chosen = outputName(
            naming, candidateName(naming, photos[i], static_cast<std::int64_t>(i), count, taken),
            [&](const fs::path& path) { return given.contains(path); });
        // Recorded before the next photo is named: "a.png" and "a.tif" both propose "a.jpg", and
        // the second gets "a 2.jpg".
        given.insert(chosen);
        names.push_back(chosen);
    }
    return names;
}

} // namespace orvane::run
