#pragma once

#include "session/Chooser.h"

#include <QSize>

class QFileDialog;
class QWidget;

namespace orvane {

// The session's choosers as file dialogs: the platform's own dialog where Qt has one, Qt's
// otherwise. Each runs modally over the active window.
class FileDialogChooser : public Chooser {
public:
    std::optional<QString> choose(const ChooserRequest& request) override;

    // Sets up a dialog for the request: one folder, or one file of the request's types; the
    // confirm button's title, the message as the dialog's title, the starting folder, and new
    // folders only where the request offers them.
    static void configure(QFileDialog& dialog, const ChooserRequest& request);
    // Sizes Qt's own dialog to fit within `over` where it can and centres it there; its
    // details' Size column as wide as its widest entry. Without a window, only the column.
    static void place(QFileDialog& dialog, const QWidget* over);
    static constexpr QSize preferredSize{820, 520};
    // "SVG images (*.svg *.SVG)" for the types {"svg"}; empty for none.
    static QString nameFilter(const QStringList& fileTypes);
    // Its two halves: "SVG images", and {"*.svg", "*.SVG"}.
    static QString filterName(const QStringList& fileTypes);
    static QStringList filterPatterns(const QStringList& fileTypes);
};

} // namespace orvane
