#pragma once

#include <QWidget>

namespace orvane {

class ControlPanel;
class QueueRail;
class Stage;
struct Environment;

// The screen of the review phase: the queue of the run on the left, the current photo with the
// mark in the middle, and everything about the mark on the right. It keeps nothing of its own;
// each column follows the session. The keyboard rests on the photo: when the screen appears,
// and when a read-out of the panel is left with Escape, so that the review's keys work there.
class ReviewView : public QWidget {
    Q_OBJECT

public:
    explicit ReviewView(Environment& environment, QWidget* parent = nullptr);

    QueueRail* rail() const { return rail_; }
    Stage* stage() const { return stage_; }
    ControlPanel* panel() const { return panel_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void focusStage();

    QueueRail* rail_;
    Stage* stage_;
    ControlPanel* panel_;
};

} // namespace orvane
