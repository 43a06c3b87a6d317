#pragma once

#include "engine/MarkColor.h"
#include "engine/Placement.h"

#include <QString>
#include <QWidget>
#include <functional>

namespace orvane {

class AFButton;
class AFSegmented;
class AFSliderRow;
class AFText;
class ErrorLine;
class Label_;
class LimitedText;
class ProgressBar;
class ReadoutChip;
class Session;
struct Environment;

// The right-hand column of the review screen: the mark's colour mode, opacity and size, the
// position readout with undo and redo, snapping, the buttons that stamp, go back and skip, and
// how far the run has got with the last write error. It keeps nothing of its own: it shows the
// session and changes it only through the session's operations.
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
    LimitedText* markName() const { return markName_; }
    Label_* drawnLabel() const { return drawn_; }
    AFSegmented* colorControl() const { return color_; }
    AFSliderRow* opacityRow() const { return opacity_; }
    AFSliderRow* sizeRow() const { return size_; }
    AFText* sizeNote() const { return sizeNote_; }
    ReadoutChip* xChip() const { return x_; }
    ReadoutChip* yChip() const { return y_; }
    AFButton* undoButton() const { return undo_; }
    AFButton* redoButton() const { return redo_; }
    AFSegmented* snapControl() const { return snap_; }
    AFSegmented* gridControl() const { return grid_; }
    AFButton* stampButton() const { return stamp_; }
    AFButton* backButton() const { return back_; }
    AFButton* skipButton() const { return skip_; }
    ReadoutChip* writtenChip() const { return written_; }
    ErrorLine* errorLine() const { return error_; }
    AFText* pendingText() const { return pending_; }
    ProgressBar* progressBar() const { return progressBar_; }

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

    void showMark();
    void showPlacement();
    void showHistory();
    void showSnapping();
    void showIndex();
    void showWritten();

    Session& session_;
    LimitedText* markName_ = nullptr;
    Label_* drawn_ = nullptr;
    AFSegmented* color_ = nullptr;
    AFSliderRow* opacity_ = nullptr;
    AFSliderRow* size_ = nullptr;
    AFText* sizeNote_ = nullptr;
    ReadoutChip* x_ = nullptr;
    ReadoutChip* y_ = nullptr;
    AFButton* undo_ = nullptr;
    AFButton* redo_ = nullptr;
    AFSegmented* snap_ = nullptr;
    AFSegmented* grid_ = nullptr;
    AFButton* stamp_ = nullptr;
    AFButton* back_ = nullptr;
    AFButton* skip_ = nullptr;
    ReadoutChip* written_ = nullptr;
    ErrorLine* error_ = nullptr;
    AFText* pending_ = nullptr;
    ProgressBar* progressBar_ = nullptr;
};

} // namespace orvane
