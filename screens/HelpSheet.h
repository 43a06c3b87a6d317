#pragma once

#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

namespace orvane {

namespace design {
class Button;
} // namespace design
class Session;

// The help card: the workflow in three steps and the review's keys. "Got It" closes it for
// good (it is then shown only on request); closing it any other way leaves that unrecorded.
class HelpSheet : public QDialog {
    Q_OBJECT

public:
    struct Step {
        QString number, title, text;
    };
    using KeyRow = std::pair<QString, QString>; // key label, description

    explicit HelpSheet(Session& session, QWidget* parent = nullptr);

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* header();
    QWidget* stepsBlock();
    QWidget* keysBlock();
    QWidget* footer();

    Session& session_;
    design::Button* gotIt_ = nullptr;
    std::vector<std::pair<QWidget*, QWidget*>> keyWidgets_;
};

} // namespace orvane
