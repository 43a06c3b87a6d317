#include "platform/FileDialogChooser.h"

#include <QApplication>
#include <QFileDialog>

namespace orvane {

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
    dialog.setOption(QFileDialog::ShowDirsOnly, folder);
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
    if (!folder && !request.fileTypes.isEmpty()) {
        dialog.setNameFilter(nameFilter(request.fileTypes));
    }
    if (!request.prompt.isEmpty()) {
        dialog.setLabelText(QFileDialog::Accept, request.prompt);
    }
    dialog.setWindowTitle(request.message);
    if (!request.startFolder.isEmpty()) {
        dialog.setDirectory(request.startFolder);
    }
}

std::optional<QString> FileDialogChooser::choose(const ChooserRequest& request) {
    QFileDialog dialog(QApplication::activeWindow());
    configure(dialog, request);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) {
        return std::nullopt;
    }
    return chosen.front();
}

} // namespace orvane
