#pragma once

#include "screens/UnwrittenList.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace orvane {

namespace design {
class Button;
class NumberLabel;
class Panel;
class TextLabel;
class Spinner;
class WarningRow;
} // namespace design
class Revealer;
class ReviewQueue;
struct Environment;

// The screen of the done phase: a summary card with how many copies were written, where they
// are or how many are still being written, which photos have no copy and why (each a way back
// to that photo), and the ways on: back to the last photo, done (back to setup), and the output
// folder shown in the file manager. It follows the queue live while the last copies are
// written.
class DoneView : public QWidget {
    Q_OBJECT

public:
    // Without a revealer, revealing does nothing.
    static QString revealProblemText();
    explicit DoneView(Environment& environment, QWidget* parent = nullptr);

    static constexpr int cardWidth = 560;

    // What the card tells, read from the queue.
    struct Summary {
        int written = 0;
        int total = 0;
        int pending = 0;
        QString outputFolder{}; // empty: none known
        // In the run's order; a photo whose copy is still being written is not among them.
        QList<UnwrittenPhoto> unwritten{};
    };
    static Summary summary(const ReviewQueue& queue);
    // Shows a summary; the queue's own is shown again whenever it changes.
    void showSummary(const Summary& summary);
    // Shows or hides that no file manager could show the output folder; each try hides it.
    void showRevealProblem(bool shown);

    // "Reveal in Finder" on macOS, "Show in File Manager" elsewhere.
    static QString revealTitle();
    // "Stamped copies are in " and the folder's path, or "the output folder" without one.
    static QString whereSentence(const QString& outputFolder);

    // The parts, for tests and the gallery.
    design::Panel* card() const { return card_; }
    design::NumberLabel* writtenNumber() const { return written_; }
    design::NumberLabel* ofTotal() const { return ofTotal_; }
    design::TextLabel* whereText() const { return where_; }
    QWidget* pendingRow() const { return pending_; }
    design::Spinner* spinner() const { return spinner_; }
    design::TextLabel* pendingText() const { return pendingText_; }
    // The photos without a copy, with their title; hidden when every photo has one.
    QWidget* unwrittenBlock() const { return unwrittenBlock_; }
    UnwrittenList* unwrittenList() const { return unwritten_; }
    // Shown when no file manager could show the output folder.
    design::WarningRow* revealProblem() const { return revealProblem_; }
    design::Button* backButton() const { return back_; }
    design::Button* doneButton() const { return done_; }
    design::Button* revealButton() const { return reveal_; }

private:
    QWidget* makeHeader(Environment& environment);
    QWidget* makeCountBox();
    QWidget* makeStatus();
    QWidget* makeUnwritten();
    QWidget* makeActions();
    void reveal();
    void refresh();

    ReviewQueue& queue_;
    Revealer* revealer_;
    design::Panel* card_ = nullptr;
    design::NumberLabel* written_ = nullptr;
    design::NumberLabel* ofTotal_ = nullptr;
    design::TextLabel* where_ = nullptr;
    QWidget* pending_ = nullptr;
    design::Spinner* spinner_ = nullptr;
    design::TextLabel* pendingText_ = nullptr;
    QWidget* unwrittenBlock_ = nullptr;
    UnwrittenList* unwritten_ = nullptr;
    design::WarningRow* revealProblem_ = nullptr;
    design::Button* back_ = nullptr;
    design::Button* done_ = nullptr;
    design::Button* reveal_ = nullptr;
};

} // namespace orvane
