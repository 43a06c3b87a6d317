/*
 * Decides the colour each photo's mark is drawn in and writes one stamped copy. drawnColor falls
 * back to white at each step that cannot go further, and calls the preview callback only once the
 * mark is recolourable, its colour automatic and the photo sized; the preview is then sampled
 * under the mark's rectangle. writeCopy wraps stamping::stamp so that every failure comes back as
 * a sentence in the outcome, not as an exception.
 */
#include "engine/run/Copy.h"

#include "engine/ExportError.h"
#include "engine/PlacementGeometry.h"
#include "engine/photo/Luminance.h"
#include "engine/run/Plan.h"
#include "engine/stamping/Stamper.h"

namespace orvane::run {

namespace fs = std::filesystem;

MarkColor drawnColor(const MarkFacts& mark, const Placement& placement, Size photo,
                     const std::function<std::optional<Bitmap>()>& preview) {
    if (!mark.supportsColor) {
        return MarkColor::white;
    }
    if (placement.color != MarkColor::automatic) {
        return placement.color;
    }
    // Zero or negative sizes stop here, before the preview is decoded and before the division
    // below.
    if (!(photo.width > 0) || !(photo.height > 0)) {
        return MarkColor::white;
    }
    const std::optional<Bitmap> image = preview();
    if (!image || image->empty()) {
        return MarkColor::white;
    }
    const Rect r = geometry::markRect(placement, photo, mark.aspect);
    // Fractions of 0 to 1 let the preview be sampled at whatever size it was decoded: x 1500 on a
    // 6000-wide photo is 0.25.
    const Rect normalised{r.x / photo.width, r.y / photo.height, r.width / photo.width,
                          r.height / photo.height};
    return photo::colorOver(*image, normalised);
}

CopyOutcome writeCopy(const CopyOrder& order, Mark& mark) {
    try {
        return {stamping::stamp(order, mark), {}};
    } catch (const ExportError& error) {
        return {{}, error.what()};
    } catch (const fs::filesystem_error& error) {
        // describe puts the failing path before the system's words.
        return {{}, describe(error)};
    } catch (...) {
        // Out of memory or a library's own failure: the copy was not made, the run goes on.
        return {{}, ExportError::cannotWrite(order.output).what()};
    }
}

} // namespace orvane::run
