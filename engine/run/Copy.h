#pragma once

#include "engine/Bitmap.h"
#include "engine/CopyOrder.h"
#include "engine/Geometry.h"
#include "engine/Placement.h"
#include "engine/mark/Mark.h"
#include "engine/mark/MarkFacts.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// What each photo of a run gets: its mark in a resolved colour, and its copy written or the
// sentence why not.
namespace orvane::run {

// The colour the mark is drawn in on this photo. A mark that cannot be recoloured is drawn as
// it is (white); a chosen colour is kept; auto gives black where the photo under the mark is
// light and white where it is dark, measured on the preview, and white when there is no preview
// or no size. `preview` is asked only for auto.
MarkColor drawnColor(const MarkFacts& mark, const Placement& placement, Size photo,
                     const std::function<std::optional<Bitmap>()>& preview);

// Where a copy went, or the sentence why it was not written (empty on success).
struct CopyOutcome {
    std::filesystem::path written;
    std::string failure;
};

// Writes one stamped copy (see stamping::stamp) and turns every failure, whatever threw it,
// into its sentence; the run goes on with the next photo.
CopyOutcome writeCopy(const CopyOrder& order, Mark& mark);

} // namespace orvane::run
