/*
 * Keeps the mark's placement on the photo under review, snapping and clamping each change through
 * the mark's facts, saving it to settings, and keeping undo and redo stacks of up to 200 steps
 * each. Most edits go through change(), which records an undo step unless a gesture is under way
 * and then applies with snapping. Undo and redo move placements between the two stacks and apply
 * them again. The private setters signal only on a real change, but snap mode and grid step are
 * written to settings on every call. Nudges read an injected clock, so that quick repeats share
 * one undo step.
 */
#include "session/PlacementEditor.h"

#include "engine/PlacementGeometry.h"
#include "session/Settings.h"

#include <algorithm>

namespace orvane {

namespace {

constexpr std::size_t undoLimit = 200;
// The window restarts with each nudge, so a steady run of nudges merges into one step however long
// it lasts.
constexpr auto nudgeMergeWindow = std::chrono::seconds(1);

// The stored words: "free", "grid", "center".
QString rawValue(PlacementEditor::SnapMode mode) {
    using SnapMode = PlacementEditor::SnapMode;
    switch (mode) {
    case SnapMode::free:
        return QStringLiteral("free");
    case SnapMode::grid:
        return QStringLiteral("grid");
    case SnapMode::center:
        return QStringLiteral("center");
    }
    return {};
}

// The element after `value`, the first after the last (or when `value` is not there).
template <typename Array, typename Value>
Value following(const Array& all, Value value) {
    const auto at = std::find(all.begin(), all.end(), value);
    // For free, grid, center: free gives grid, and center wraps to free.
    return (at == all.end() || at + 1 == all.end()) ? all[0] : *(at + 1);
}

} // namespace

PlacementEditor::PlacementEditor(Settings& settings, Clock clock, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , clock_(std::move(clock)) {
    if (!clock_) {
        // Without an injected clock, the steady clock times the nudges.
        clock_ = [] { return std::chrono::steady_clock::now(); };
    }
    // A stored word matching no mode leaves the default free mode.
    if (const auto word = settings_.snapMode()) {
        for (SnapMode mode : allSnapModes) {
            if (rawValue(mode) == *word) {
                setSnapMode(mode);
            }
        }
    }
    // A step that is not exactly one of gridSteps, such as 7.5, is ignored and the default 5
    // stays.
    if (const auto step = settings_.gridStep(); step && isGridStep(*step)) {
        setGridStepValue(*step);
    }
    if (const auto stored = settings_.placement()) {
        // Taken as stored: no mark is known yet, so nothing clamps it until setPhoto.
        setPlacement(*stored);
    }
}

bool PlacementEditor::isGridStep(double step) {
    return std::find(gridSteps.begin(), gridSteps.end(), step) != gridSteps.end();
}

void PlacementEditor::setPlacement(const Placement& placement) {
    if (!(placement_ == placement)) {
        placement_ = placement;
        Q_EMIT placementChanged();
    }
}

void PlacementEditor::setSnapMode(SnapMode mode) {
    settings_.setSnapMode(rawValue(mode));
    if (snapMode_ != mode) {
        snapMode_ = mode;
        Q_EMIT snapModeChanged();
    }
}

void PlacementEditor::setGridStepValue(double step) {
    settings_.setGridStep(step);
    if (gridStep_ != step) {
        gridStep_ = step;
        Q_EMIT gridStepChanged();
    }
}

void PlacementEditor::setPhoto(std::optional<MarkFacts> mark, Size photo) {
    mark_ = mark;
    photo_ = photo;
    if (mark_) {
        // Without mark facts, the placement is left as it was.
        setPlacement(mark_->clamped(placement_, photo_));
    }
    clearHistory();
}

void PlacementEditor::setPhoto(std::optional<MarkFacts> mark, Size photo, const History& history) {
    const bool couldUndo = canUndo();
    const bool couldRedo = canRedo();
    mark_ = mark;
    photo_ = photo;
    setPlacement(mark_ ? mark_->clamped(history.placement, photo_) : history.placement);
    undoStack_ = history.undo;
    redoStack_ = history.redo;
    // Compared against the state before the swap, so the signals fire only when undo or redo
    // became possible or impossible.
    publishHistory(couldUndo, couldRedo);
}

void PlacementEditor::apply(Placement placement, bool snapping) {
    if (mark_) {
        if (snapping) {
            switch (snapMode_) {
            case SnapMode::free:
                break;
            case SnapMode::grid:
                // The grid step is in percent and is passed as a fraction, so 5 becomes 0.05.
                placement = mark_->snapped(placement, photo_, gridStep_ / 100);
                break;
            case SnapMode::center:
                placement = geometry::centerPulled(placement);
                break;
            }
        }
        // Clamped after snapping, so that a snapped placement still ends up kept on the photo.
        placement = mark_->clamped(placement, photo_);
    }
    setPlacement(placement);
    // Saved on every apply, even when the placement did not change.
    settings_.setPlacement(placement);
}

// ---- History

void PlacementEditor::publishHistory(bool couldUndo, bool couldRedo) {
    if (couldUndo != canUndo()) {
        Q_EMIT canUndoChanged();
    }
    if (couldRedo != canRedo()) {
        Q_EMIT canRedoChanged();
    }
}

void PlacementEditor::clearHistory() {
    const bool couldUndo = canUndo();
    const bool couldRedo = canRedo();
    undoStack_.clear();
    redoStack_.clear();
    publishHistory(couldUndo, couldRedo);
}

void PlacementEditor::pushUndo() {
    const bool couldUndo = canUndo();
    const bool couldRedo = canRedo();
    undoStack_.push_back(placement_);
    if (undoStack_.size() > undoLimit) {
        // At 201 entries the oldest is erased, leaving the newest 200.
        undoStack_.erase(undoStack_.begin());
    }
    redoStack_.clear();
    publishHistory(couldUndo, couldRedo);
}

void PlacementEditor::snapshot() {
    if (!gestureActive_) {
        pushUndo();
    }
}

void PlacementEditor::undo() {
    if (undoStack_.empty()) {
        return;
    }
    const bool couldRedo = canRedo();
    const Placement previous = undoStack_.back();
    undoStack_.pop_back();
    // The current placement goes onto redo first, so that redo can come back to it.
    redoStack_.push_back(placement_);
    // Applied with snapping, so a restored placement follows the current snap mode and photo.
    apply(previous, true);
    publishHistory(true, couldRedo);
}

void PlacementEditor::redo() {
    if (redoStack_.empty()) {
        return;
    }
    const bool couldUndo = canUndo();
    const Placement next = redoStack_.back();
    redoStack_.pop_back();
    undoStack_.push_back(placement_);
    apply(next, true);
    publishHistory(couldUndo, true);
}

// ---- Gestures and changes

void PlacementEditor::beginGesture() {
    if (!gestureActive_) {
        // A second beginGesture before endGesture adds no further step.
        pushUndo();
        gestureActive_ = true;
    }
}

void PlacementEditor::change(const Placement& placement) {
    snapshot();
    apply(placement, true);
}

void PlacementEditor::endGesture() {
    gestureActive_ = false;
}

void PlacementEditor::setSnap(SnapMode mode) {
    if (mode == snapMode_) {
        return;
    }
    setSnapMode(mode);
    if (mode == SnapMode::free) {
        return; // switching snapping off moves nothing
    }
    // Switching to grid or centre applies the current placement again as one undoable change, so
    // the mark snaps at once.
    change(placement_);
}

void PlacementEditor::cycleSnapMode() {
    setSnap(following(allSnapModes, snapMode_));
}

void PlacementEditor::setGridStep(double step) {
    if (step == gridStep_) {
        return;
    }
    setGridStepValue(step);
    if (snapMode_ == SnapMode::grid) {
        change(placement_);
    }
}

void PlacementEditor::nudge(double dx, double dy) {
    // Nudges divide by this rect, so nothing moves until it has area; NaN sizes fail these tests
    // too.
    if (!(displayedPhotoRect_.width > 0) || !(displayedPhotoRect_.height > 0)) {
        return;
    }
    const auto now = clock_();
    // Nudges at 0.0 s, 0.8 s and 1.5 s: only the first takes a snapshot, since each of the others
    // comes under a second after the one before.
    const bool continues = lastNudge_ && now - *lastNudge_ < nudgeMergeWindow;
    lastNudge_ = now;
    if (!continues) {
        snapshot();
    }
    Placement moved = placement_;
    if (snapMode_ == SnapMode::grid) {
        // Only the direction counts: a dx of 3 or of 30 moves one cell, 0.05 of the photo at the
        // default step.
        const auto sign = [](double v) { return double((v > 0) - (v < 0)); };
        moved.centerX += gridStep_ / 100 * sign(dx);
        moved.centerY += gridStep_ / 100 * sign(dy);
        apply(moved, true);
    } else {
        // Screen points become fractions of the photo: 10 points on a photo shown 500 points wide
        // move centerX by 0.02.
        moved.centerX += dx / displayedPhotoRect_.width;
        moved.centerY += dy / displayedPhotoRect_.height;
        // Centre mode would pull a small nudge straight back to the middle.
        apply(moved, snapMode_ == SnapMode::free);
    }
}

void PlacementEditor::cycleColor() {
    if (!mark_ || !mark_->supportsColor) {
        return;
    }
    Placement next = placement_;
    next.color = following(allMarkColors, next.color);
    change(next);
}

void PlacementEditor::stepOpacity(double delta) {
    Placement next = placement_;
    // Whole hundredths, however often it is stepped.
    next.opacity = geometry::roundHalfAway((next.opacity + delta) * 100) / 100;
    change(next);
}

void PlacementEditor::stepSize(double delta) {
    Placement next = placement_;
    // Whole percents, however often it is stepped.
    next.sizePercent = geometry::roundHalfAway(next.sizePercent + delta);
    change(next);
}

} // namespace orvane
