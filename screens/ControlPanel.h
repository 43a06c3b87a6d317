#pragma once

#include "engine/MarkColor.h"
#include "engine/Placement.h"

#include <QString>
#include <QWidget>
#include <functional>

namespace orvane {

namespace design {
class Button;
class Segmented;
class SliderRow;
class TextLabel;
class ErrorLine;
class Label;
class LimitedText;
class NumberField;
class ProgressBar;
class ReadoutChip;
} // namespace design
class PlacementEditor;
class ReviewQueue;
class Session;
struct Environment;

// The right-hand column of the review screen: the mark's colour mode, opacity and size, the
// position readout with undo and redo, snapping, the buttons that stamp, go back and skip, and
// how far the run has got, with the last write error below it. The size, opacity and position
// read-outs can be typed over. It keeps nothing of its own: it shows the session and its parts
// and changes them only through their operations.
class ControlPanel : public QWidget {
    Q_OBJECT

public:
    explicit ControlPanel(Environment& environment, QWidget* parent = nullptr);
    // Ends a slider drag still held, as when the run reaches its end during one.
    ~ControlPanel() override;

    // The share of the photos written: 0 without photos, otherwise not bounded.
    static double progress(int written, int photos);
    double progress() const;

    static QString colorTitle(MarkColor color);
    // How a mark is drawn in a resolved colour: "Inverted", or "Drawn " and the colour.
    static QString drawnText(MarkColor color);
    static QString gridStepTitle(double step);
    static QString colorTooltip(bool recolorable);
    // A key with the platform's command modifier, as the help card names it.
    static QString commandKeyHint(const QString& key);

    // The parts, for tests and the gallery.
    design::LimitedText* markName() const { return markName_; }
    design::Label* drawnLabel() const { return drawn_; }
    design::Segmented* colorControl() const { return color_; }
    design::SliderRow* opacityRow() const { return opacity_; }
    design::SliderRow* sizeRow() const { return size_; }
    design::NumberField* xChip() const { return x_; }
    design::NumberField* yChip() const { return y_; }
    design::Button* undoButton() const { return undo_; }
    design::Button* redoButton() const { return redo_; }
    design::Segmented* snapControl() const { return snap_; }
    design::Segmented* gridControl() const { return grid_; }
    design::Button* stampButton() const { return stamp_; }
    design::Button* backButton() const { return back_; }
    design::Button* skipButton() const { return skip_; }
    design::ReadoutChip* writtenChip() const { return written_; }
    design::ErrorLine* errorLine() const { return error_; }
    // What size means, with its room above.
    QWidget* sizeNote() const { return sizeNote_; }
    design::TextLabel* pendingText() const { return pending_; }
    design::ProgressBar* progressBar() const { return progressBar_; }

Q_SIGNALS:
    // A read-out was left with Escape: the keyboard goes back to the photo.
    void escaped();

private:
    QWidget* makeMarkSection();
    QWidget* makeLookSection();
    QWidget* makePositionSection();
    QWidget* makeStampSection();
    QWidget* makeWrittenSection();

    // A placement edit: one undo step unless a gesture is under way, then the changed placement
    // applied with snapping, so that any change also re-snaps and re-clamps the position.
    void edit(const std::function<void(Placement&)>& change);
    void editing(bool begins);
    // A position typed or stepped in a read-out, in percent across or down.
    void place(Qt::Orientation axis, double percent);

    void showMark();
    void showPlacement();
    void showHistory();
    void showSnapping();
    void showIndex();
    void showStamping();
    void showWritten();

    Session& session_;
    PlacementEditor& editor_;
    ReviewQueue& queue_;
    design::LimitedText* markName_ = nullptr;
    design::Label* drawn_ = nullptr;
    design::Segmented* color_ = nullptr;
    design::SliderRow* opacity_ = nullptr;
    design::SliderRow* size_ = nullptr;
    design::NumberField* x_ = nullptr;
    design::NumberField* y_ = nullptr;
    design::Button* undo_ = nullptr;
    design::Button* redo_ = nullptr;
    design::Segmented* snap_ = nullptr;
    design::Segmented* grid_ = nullptr;
    design::Button* stamp_ = nullptr;
    design::Button* back_ = nullptr;
    design::Button* skip_ = nullptr;
    design::ReadoutChip* written_ = nullptr;
    design::ErrorLine* error_ = nullptr;
    QWidget* errorBox_ = nullptr; // the error line with its room above, shown with it
    QWidget* sizeNote_ = nullptr; // with its room above
    design::TextLabel* pending_ = nullptr;
    design::ProgressBar* progressBar_ = nullptr;
};

} // namespace orvane
