#pragma once

#include "engine/Geometry.h"
#include "engine/MarkColor.h"
#include "engine/mark/MarkImage.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvane {

class SerialQueue;

// The mark's rasters for the stage, drawn in the background so that painting never waits for
// one. Asked for a colour and a size in device pixels, it gives the exact raster when it has
// it and otherwise the nearest it has of that colour, for the stage to scale meanwhile; the
// exact one is drawn on a queue of its own, where only the newest size asked for waits, and
// drawn() says when it is in. The last few rasters are kept, so a drag at one size never waits.
// Lives on the main thread.
class MarkRasters : public QObject {
    Q_OBJECT

public:
    // Draws the run's mark in `color` scaled to `size` pixels, on the rasters' own thread;
    // nothing when it cannot be drawn.
    using Draw = std::function<std::optional<MarkRaster>(MarkColor color, Size size)>;

    // A raster kept, with the size it was drawn at.
    struct Shown {
        MarkRaster raster;
        Size size;
        bool exact = false; // drawn at the size asked for
    };

    explicit MarkRasters(QObject* parent = nullptr);
    // Does not wait for a raster being drawn; its report is dropped.
    ~MarkRasters() override;

    // Another mark: the rasters of the last one are forgotten. Without a function nothing is
    // drawn.
    void setDraw(Draw draw);

    // The raster of `color` at `size`, or the nearest kept of that colour while that one is
    // drawn; none when there is none of that colour yet, or the size has no area. A size that
    // could not be drawn is not asked for again while it is kept.
    std::optional<Shown> raster(MarkColor color, Size size);

    // Blocks until nothing is being drawn and every report is in.
    void waitUntilIdle();

Q_SIGNALS:
    // A raster asked for is in: whoever showed a stand-in may ask again.
    void drawn();

private:
    struct Kept {
        MarkColor color;
        Size size;
        std::optional<MarkRaster> raster; // none: it could not be drawn
    };

    // Sends the raster to be drawn unless it is on its way.
    void ask(MarkColor color, Size size);
    void arrived(unsigned mark, MarkColor color, Size size, std::optional<MarkRaster> raster);

    Draw draw_;
    unsigned mark_ = 0;      // counts the marks, so that a raster of an earlier one is dropped
    std::vector<Kept> kept_; // the most recent first
    std::optional<std::pair<MarkColor, Size>> asked_; // the last one sent to be drawn
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace orvane
