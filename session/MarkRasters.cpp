#include "session/MarkRasters.h"

#include "session/SerialQueue.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace orvane {

namespace {

// Enough for the sizes one drag, resize or colour change passes through to come back at once;
// each is only as large as the mark on the screen.
constexpr std::size_t keptRasters = 6;

// How far apart two sizes are, as the factor one is scaled by to become the other.
double scaleBetween(Size a, Size b) {
    const double factor = a.width / b.width;
    return factor >= 1 ? factor : 1 / factor;
}

} // namespace

MarkRasters::MarkRasters(QObject* parent)
    : QObject(parent)
    , queue_(std::make_unique<SerialQueue>(QStringLiteral("Orvane.mark"), QThread::HighPriority)) {}

MarkRasters::~MarkRasters() {
    queue_->dropPending();
}

void MarkRasters::setDraw(Draw draw) {
    draw_ = std::move(draw);
    ++mark_;
    kept_.clear();
    asked_.reset();
    queue_->dropPending();
}

std::optional<MarkRasters::Shown> MarkRasters::raster(MarkColor color, Size size) {
    if (!(size.width > 0) || !(size.height > 0) || !std::isfinite(size.width) ||
        !std::isfinite(size.height)) {
        return std::nullopt;
    }
    const auto exact = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& kept) {
        return kept.color == color && kept.size == size;
    });
    if (exact != kept_.end() && exact->raster) {
        return Shown{*exact->raster, size, true};
    }
    if (exact == kept_.end()) {
        ask(color, size);
    }
    const Kept* nearest = nullptr;
    for (const Kept& kept : kept_) {
        if (kept.color == color && kept.raster &&
            (!nearest || scaleBetween(kept.size, size) < scaleBetween(nearest->size, size))) {
            nearest = &kept;
        }
    }
    if (!nearest) {
        return std::nullopt;
    }
    return Shown{*nearest->raster, nearest->size, false};
}

void MarkRasters::ask(MarkColor color, Size size) {
    if (!draw_ || asked_ == std::pair(color, size)) {
        return;
    }
    asked_ = {color, size};
    // Only the newest size waits: one asked for before it is no longer wanted.
    queue_->dropPending();
    queue_->post([rasters = QPointer(this), draw = draw_, mark = mark_, color, size] {
        std::optional<MarkRaster> drawn;
        try {
            drawn = draw(color, size);
        } catch (...) {
            // Out of memory or the renderer's own failure: the stand-in stays.
        }
        if (drawn && drawn->pixels.empty()) {
            drawn.reset();
        }
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [rasters, mark, color, size, drawn = std::move(drawn)]() mutable {
                    if (rasters) {
                        rasters->arrived(mark, color, size, std::move(drawn));
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

void MarkRasters::arrived(unsigned mark, MarkColor color, Size size,
                          std::optional<MarkRaster> raster) {
    if (mark != mark_) {
        return;
    }
    if (asked_ == std::pair(color, size)) {
        asked_.reset();
    }
    std::erase_if(kept_,
                  [&](const Kept& kept) { return kept.color == color && kept.size == size; });
    const bool shown = raster.has_value();
    kept_.insert(kept_.begin(), Kept{color, size, std::move(raster)});
    if (kept_.size() > keptRasters) {
        kept_.pop_back();
    }
    if (shown) {
        Q_EMIT drawn();
    }
}

void MarkRasters::waitUntilIdle() {
    queue_->waitUntilIdle();
    QCoreApplication::sendPostedEvents();
}

} // namespace orvane
