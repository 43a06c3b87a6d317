#pragma once

#include "engine/CopyChoices.h"
#include "engine/Placement.h"

#include <QSettings>
#include <QString>
#include <memory>
#include <optional>

namespace orvane {

// The choices that outlive a run, in the user's settings store: the three paths, the naming
// pattern and clash policy, the placement with its snapping, and whether the help card was
// read. A stored value of the wrong type or out of range reads as absent, so a damaged store
// gives the defaults instead of a broken run.
class Settings {
public:
    // Without a store: the user's (organisation and application "Orvane", native format).
    explicit Settings(std::unique_ptr<QSettings> store = {});

    // The store itself, also for the keys the screens keep there ("appearance").
    QSettings& store() { return *store_; }

    std::optional<QString> folderPath() const;
    std::optional<QString> svgPath() const;
    std::optional<QString> outputPath() const;
    std::optional<QString> namePattern() const;
    std::optional<ClashPolicy> clashPolicy() const;
    std::optional<JpegCopies> jpegCopies() const;
    std::optional<QString> snapMode() const; // the stored word, checked by the editor
    std::optional<double> gridStep() const;
    std::optional<Placement> placement() const;
    bool helpSeen() const;

    void setFolderPath(const QString& path);
    void setSvgPath(const QString& path);
    void setOutputPath(const QString& path); // empty: forget it, copies go to the default
    void setNamePattern(const QString& pattern);
    void setClashPolicy(ClashPolicy policy);
    void setJpegCopies(JpegCopies copies);
    void setSnapMode(const QString& word);
    void setGridStep(double step);
    void setPlacement(const Placement& placement);
    void setHelpSeen();

private:
    std::optional<QString> text(const char* key) const;

    std::unique_ptr<QSettings> store_;
};

} // namespace orvane
