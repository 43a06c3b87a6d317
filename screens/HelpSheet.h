#pragma once

#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

namespace orvane {

namespace design {
class Button;
class Panel;
} // namespace design
class Session;

// The help card: the workflow in three steps and the review's keys, as a sheet of the window it
// is given: the card centred over a dimmed backdrop that covers the window's content and takes
// its clicks. "Got It" (also Return) closes it for good (it is then shown only on request);
// Escape closes it and leaves that unrecorded.
class HelpSheet : public QWidget {
    Q_OBJECT

public:
    struct Step {
        QString number, title, text;
    };
    using KeyRow = std::pair<QString, QString>; // key label, description

    // Covers `parent` whole, following its size.
    explicit HelpSheet(Session& session, QWidget* parent = nullptr);

    // Shows the sheet over its parent with the focus on "Got It".
    void open();
    // Closes it, recording that it was read (accept) or not (reject).
    void accept();
    void reject();

    design::Panel* card() const { return card_; }

    static const std::vector<Step>& steps();
    // The ten key rows, with the platform's names for the modifier keys: Ctrl and Shift, or
    // the command and shift symbols on macOS.
    static std::vector<KeyRow> keys(bool macSymbols = defaultMacSymbols());
    static constexpr bool defaultMacSymbols() {
#ifdef Q_OS_MACOS
        return true;
#else
        return false;
#endif
    }

    design::Button* gotItButton() const {
        return gotIt_;
    }
    // The widgets of the keys table, row by row: the key label and the description.
    const std::vector<std::pair<QWidget*, QWidget*>>& keyWidgets() const {
        return keyWidgets_;
    }

Q_SIGNALS:
    // Closed, whichever way.
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QWidget* header();
    QWidget* stepsBlock();
    QWidget* keysBlock();
    QWidget* footer();

    void finish();

    Session& session_;
    design::Panel* card_ = nullptr;
    design::Button* gotIt_ = nullptr;
    std::vector<std::pair<QWidget*, QWidget*>> keyWidgets_;
};

} // namespace orvane
