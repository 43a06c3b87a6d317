#pragma once

#include <QString>
#include <QWidget>

namespace orvane {

class AFButton;
class AFNumber;
class AFPanel;
class AFText;
class Revealer;
class Session;
class Spinner;
class WarningRow;
struct Environment;

// The screen of the done phase: a summary card with how many copies were written, where they
// are or how many are still being written, the last write error, and the ways on: back to the
// last photo, done (back to setup), and the output folder shown in the file manager. It
// follows the session live while the last copies are written.
class DoneView : public QWidget {
    Q_OBJECT

public:
    // Without a revealer, revealing does nothing.
    explicit DoneView(Environment& environment, QWidget* parent = nullptr);

    static constexpr int cardWidth = 560;

    // What the card tells, read from the session.
    struct Summary {
        int written = 0;
        int total = 0;
        int pending = 0;
        QString outputFolder{}; // empty: none known
        QString error{};        // empty: none
    };
    static Summary summary(const Session& session);
    // Shows a summary; the session's own is shown again whenever it changes.
    void showSummary(const Summary& summary);

    // "Reveal in Finder" on macOS, "Show in File Manager" elsewhere.
    static QString revealTitle();
    // "Stamped copies are in " and the folder's path, or "the output folder" without one.
    static QString whereSentence(const QString& outputFolder);

    // The parts, for tests and the gallery.
    AFPanel* card() const { return card_; }
    AFNumber* writtenNumber() const { return written_; }
    AFNumber* ofTotal() const { return ofTotal_; }
    AFText* whereText() const { return where_; }
    QWidget* pendingRow() const { return pending_; }
    Spinner* spinner() const { return spinner_; }
    AFText* pendingText() const { return pendingText_; }
    WarningRow* errorRow() const { return error_; }
    AFButton* backButton() const { return back_; }
    AFButton* doneButton() const { return done_; }
    AFButton* revealButton() const { return reveal_; }

private:
    QWidget* makeHeader(Environment& environment);
    QWidget* makeCountBox();
    QWidget* makeStatus();
    QWidget* makeActions();
    void reveal();
    void refresh();

    Session& session_;
    Revealer* revealer_;
    AFPanel* card_ = nullptr;
    AFNumber* written_ = nullptr;
    AFNumber* ofTotal_ = nullptr;
    AFText* where_ = nullptr;
    QWidget* pending_ = nullptr;
    Spinner* spinner_ = nullptr;
    AFText* pendingText_ = nullptr;
    WarningRow* error_ = nullptr;
    AFButton* back_ = nullptr;
    AFButton* done_ = nullptr;
    AFButton* reveal_ = nullptr;
};

} // namespace orvane
