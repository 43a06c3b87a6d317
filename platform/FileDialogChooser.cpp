/*
 * Runs a chooser request as a modal QFileDialog over the active window. choose builds the dialog
 * and passes it to configure for its mode, filter, labels and start folder, then to place for its
 * size and position, and only then runs it, so both steps take effect before it is shown. The
 * filter helpers turn type names into the text Qt's dialog takes; PortalChooser reuses the name
 * and patterns for its own filters.
 */
#include "platform/FileDialogChooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>

namespace orvane {

// Worked example: {"svg", "png"} gives "SVG, PNG images (*.svg *.SVG *.png *.PNG)", the name and
// the space-joined patterns.
QString FileDialogChooser::nameFilter(const QStringList& fileTypes) {
    if (fileTypes.isEmpty()) {
        return {};
    }
    return QStringLiteral("%1 (%2)").arg(filterName(fileTypes),
                                         filterPatterns(fileTypes).join(u' '));
}

QString FileDialogChooser::filterName(const QStringList& fileTypes) {
    QStringList names;
    for (const QString& type : fileTypes) {
        // "Svg" and "svg" both become "SVG", and duplicates are kept as given.
        names << type.toUpper();
    }
    return names.join(QStringLiteral(", ")) + QStringLiteral(" images");
}

QStringList FileDialogChooser::filterPatterns(const QStringList& fileTypes) {
    QStringList patterns;
    for (const QString& type : fileTypes) {
        // Both spellings, for file systems that tell letter case apart.
        patterns << QStringLiteral("*.") + type.toLower() << QStringLiteral("*.") + type.toUpper();
    }
    return patterns;
}

void FileDialogChooser::configure(QFileDialog& dialog, const ChooserRequest& request) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const bool folder = request.kind == ChooserRequest::Kind::folder;
    dialog.setFileMode(folder ? QFileDialog::Directory : QFileDialog::ExistingFile);
    // Only a folder chooser hides files; a file chooser shows folders so the user can move through
    // them.
    dialog.setOption(QFileDialog::ShowDirsOnly, folder);
    // ReadOnly is what withholds creating folders when the request does not offer it.
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
    // A folder takes no filter, and an empty type list leaves Qt's default, which shows every
    // file.
    if (!folder && !request.fileTypes.isEmpty()) {
        dialog.setNameFilter(nameFilter(request.fileTypes));
    }
    if (!request.prompt.isEmpty()) {
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
    }
    // An empty message leaves the dialog untitled.
    dialog.setWindowTitle(request.message);
    if (!request.startFolder.isEmpty()) {
        dialog.setDirectory(request.startFolder);
    }
}

void FileDialogChooser::place(QFileDialog& dialog, const QWidget* over) {
    // Sizes follow the entries, so "218 bytes" is never cut to fit a column of a set width.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        details->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    }
    if (!over) {
        return;
    }
    const QRect frame = over->window()->frameGeometry();
    // Worked example: a 700×900 window bounds 820×520 to 700×520, then the minimum size hint only
    // grows it, so a window smaller than the hint still gets a dialog of at least that size.
    const QSize size = preferredSize.boundedTo(frame.size()).expandedTo(dialog.minimumSizeHint());
    dialog.resize(size);
    // Placed before it is shown, so that the platform does not centre it by a size it had
    // before settling on this one.
    QRect placed(QPoint(), size);
    placed.moveCenter(frame.center());
    dialog.move(placed.topLeft());
}

std::optional<QString> FileDialogChooser::choose(const ChooserRequest& request) {
    QWidget* window = QApplication::activeWindow();
    // The active window may be null, and the dialog then has no parent; place then only adjusts
    // the column.
    QFileDialog dialog(window);
    configure(dialog, request);
    place(dialog, window);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList chosen = dialog.selectedFiles();
    // An accepted dialog with no selection counts as nothing chosen.
    if (chosen.isEmpty() || chosen.front().isEmpty()) {
        return std::nullopt;
    }
    return chosen.front();
}

} // namespace orvane
