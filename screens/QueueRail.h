#pragma once

#include <QWidget>

class QListView;
class QVariantAnimation;

namespace orvane {

namespace design {
class Button;
class LimitedText;
class ReadoutChip;
} // namespace design
class HeaderButtons;
class QueueModel;
class QueueRowDelegate;
class ReviewQueue;
class Session;
struct Environment;

// The review screen's left-hand column: the brand with the header buttons, the queue of the
// run's photos with their positions and outcomes, and the output folder with the way back to
// setup. A click on a row jumps to that photo; whenever the current photo changes, the queue
// eases to bring its row to the middle. Only the rows in view are ever painted, so a run of
// thousands of photos opens and scrolls as quickly as a short one.
class QueueRail : public QWidget {
    Q_OBJECT

public:
    explicit QueueRail(Environment& environment, QWidget* parent = nullptr);
    ~QueueRail() override;

    // The scroll offset that centres the row in the visible part of the list, as far as the
    // list's ends allow.
    int centredOffset(int row) const;

    // The parts, for tests and the gallery.
    QListView* list() const { return list_; }
    QueueModel* model() const { return model_; }
    design::ReadoutChip* countChip() const { return count_; }
    design::LimitedText* outputName() const { return output_; }
    design::Button* openAnotherButton() const { return openAnother_; }
    HeaderButtons* headerButtons() const { return header_; }
    QVariantAnimation* followAnimation() const { return follow_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeTopRow(Environment& environment);
    QWidget* makeQueueHeader();
    QWidget* makeList();
    QWidget* makeOutputBlock();
    void follow();
    void revealCurrent();
    void refresh();

    Session& session_;
    ReviewQueue& queue_;
    HeaderButtons* header_ = nullptr;
    design::ReadoutChip* count_ = nullptr;
    QueueModel* model_ = nullptr;
    QueueRowDelegate* delegate_ = nullptr;
    QListView* list_ = nullptr;
    design::LimitedText* output_ = nullptr;
    design::Button* openAnother_ = nullptr;
    QVariantAnimation* follow_ = nullptr;
    bool revealed_ = false;
};

} // namespace orvane
