#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orvane {

// What the session asks of an open panel: pick one folder, or one file of the given types.
struct ChooserRequest {
    enum class Kind { folder, file };
    Kind kind = Kind::folder;
    QString prompt{};              // the confirm button's title
    QString message{};             // shown in the panel
    QString startFolder{};         // where the panel opens; empty: wherever it opens by default
    bool canCreateFolders = false; // true offers "new folder"; false keeps the panel's default
    QStringList fileTypes{};       // file extensions without dot; empty: any
};

// The modal open panel behind the three choosers. Returns the chosen path, or nothing when the
// user cancels. The window supplies a file-dialog implementation; tests script their own.
class Chooser {
public:
    virtual ~Chooser() = default;
    virtual std::optional<QString> choose(const ChooserRequest& request) = 0;
};

} // namespace orvane
