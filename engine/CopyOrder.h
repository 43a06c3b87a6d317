#pragma once

#include "engine/CopyChoices.h"
#include "engine/Placement.h"

#include <filesystem>
#include <memory>
#include <set>

namespace orvane {

// One copy to be written: everything the stamp needs besides the mark, as plain data, made
// once by whoever starts the run (the app for each photo it stamps, the batch tool for each
// photo of the folder) and handed on unchanged to whatever writes it.
struct CopyOrder {
    std::filesystem::path photo{};
    std::filesystem::path output{};
    // Where and how the mark sits on the upright photo; an auto colour is resolved from the
    // photo's own pixels under the mark when the copy is drawn.
    Placement placement{};
    JpegCopies jpegCopies = defaultJpegCopies;

    // What happens when something is at `output` by the time the copy is complete (another
    // program writing into the same folder). Under overwrite it is replaced. Under keepBoth it
    // is kept and the copy takes the first name numbered from `candidate` ("a 2.jpg", ...) that
    // is free on disk and not in `givenInRun`, the names of the run's other copies.
    ClashPolicy clash = defaultClashPolicy;
    std::filesystem::path candidate{};
    std::shared_ptr<const std::set<std::filesystem::path>> givenInRun{};
};

} // namespace orvane
