#pragma once

#include "engine/Geometry.h"
#include "engine/Placement.h"
#include "engine/mark/MarkFacts.h"

#include <QObject>
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace orvane {

class Settings;

// Where the mark sits on the photo under review, and every way of changing it: direct changes,
// gestures (a drag or a slider) that make one undo step however long they last, nudges that
// merge while they come quickly, snapping to a grid or to the centre lines, and undo and redo.
// Every change is kept on the photo and saved.
class PlacementEditor : public QObject {
    Q_OBJECT

public:
    enum class SnapMode { free, grid, center };
    Q_ENUM(SnapMode)
    static constexpr std::array allSnapModes{SnapMode::free, SnapMode::grid, SnapMode::center};
    // The grid's cell sizes, in percent of the photo's width and height.
    static constexpr std::array gridSteps{2.5, 5.0, 10.0};
    static constexpr double defaultGridStep = 5.0;

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // A placement with the undo and redo steps that led to it, as kept for a photo.
    struct History {
        Placement placement;
        std::vector<Placement> undo;
        std::vector<Placement> redo;
    };

    // Restores the saved placement, snap mode and grid step.
    PlacementEditor(Settings& settings, Clock clock, QObject* parent = nullptr);

    Placement placement() const { return placement_; }
    SnapMode snapMode() const { return snapMode_; }
    double gridStep() const { return gridStep_; }
    bool canUndo() const { return !undoStack_.empty(); }
    bool canRedo() const { return !redoStack_.empty(); }
    const std::vector<Placement>& undoStack() const { return undoStack_; }
    const std::vector<Placement>& redoStack() const { return redoStack_; }
    bool gestureActive() const { return gestureActive_; }
    void setGestureActive(bool active) { gestureActive_ = active; }

    // Where the photo is on screen, in points; nudges move by screen points.
    Rect displayedPhotoRect() const { return displayedPhotoRect_; }
    void setDisplayedPhotoRect(Rect rect) { displayedPhotoRect_ = rect; }

    // A new photo (or a new mark): the placement is kept on it and the history starts afresh.
    void setPhoto(std::optional<MarkFacts> mark, Size photo);
    // A photo seen before: its placement and history as they were kept, the placement kept on
    // the photo.
    void setPhoto(std::optional<MarkFacts> mark, Size photo, const History& history);
    History history() const { return {placement_, undoStack_, redoStack_}; }

    // Sets the placement, snapped first when `snapping`, always kept on the photo; no undo step.
    void apply(Placement placement, bool snapping);
    // Remembers the placement now as one undo step and forgets what could be redone.
    void pushUndo();
    void undo();
    void redo();

    // A gesture: one undo step when it begins, then any number of changes.
    void beginGesture();
    // One change of intent: an undo step of its own unless a gesture is under way.
    void change(const Placement& placement);
    void endGesture();

    void setSnap(SnapMode mode);
    void cycleSnapMode();
    void setGridStep(double step);
    // Moves by screen points (by one grid cell when snapping to the grid); nudges less than a
    // second apart make one undo step.
    void nudge(double dx, double dy);
    void cycleColor();
    void stepOpacity(double delta);
    // Size by `delta` percent, to a whole percent.
    void stepSize(double delta);

    static bool isGridStep(double step);

Q_SIGNALS:
    void placementChanged();
    void snapModeChanged();
    void gridStepChanged();
    void canUndoChanged();
    void canRedoChanged();

private:
    void setPlacement(const Placement& placement);
    void setSnapMode(SnapMode mode);
    void setGridStepValue(double step);
    void clearHistory();
    void publishHistory(bool couldUndo, bool couldRedo);
    void snapshot(); // pushUndo unless a gesture is under way

    Settings& settings_;
    Clock clock_;
    std::optional<MarkFacts> mark_;
    Size photo_;
    Placement placement_;
    SnapMode snapMode_ = SnapMode::free;
    double gridStep_ = defaultGridStep;
    std::vector<Placement> undoStack_;
    std::vector<Placement> redoStack_;
    bool gestureActive_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastNudge_; // none: long ago
    Rect displayedPhotoRect_;
};

} // namespace orvane
