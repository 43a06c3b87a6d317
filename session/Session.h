#pragma once

#include "engine/Geometry.h"
#include "engine/MarkColor.h"
#include "engine/Placement.h"
#include "engine/mark/MarkFacts.h"
#include "engine/photo/PhotoInfo.h"
#include "engine/run/Plan.h"
#include "session/Chooser.h"
#include "session/KeyPress.h"
#include "session/PlacementEditor.h"
#include "session/ReviewQueue.h"
#include "workers/Work.h"

#include <QHash>
#include <QObject>
#include <QSettings>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace orvane {

class FolderListing;
class MarkLoader;
class MarkRasters;
class Settings;

// What a session is built on. Every part may be left out: the settings store defaults to the
// user's (organisation and application "Orvane", native format), the clock to the steady
// clock, the workers to the app's own (workers::workerOptions(2)); without a chooser the three
// choosers do nothing.
struct SessionServices {
    std::unique_ptr<QSettings> defaults{};
    std::shared_ptr<Chooser> chooser{};
    std::function<std::chrono::steady_clock::time_point()> clock{};
    std::optional<workers::PoolOptions> workers{};
};

// A run from setup to its end: which screen shows, the chosen folders and naming, the choosers,
// starting and leaving a run, moving through its photos, the review's keys and the colour an
// automatic mark is drawn in. What belongs to one part is reached on that part: the mark's
// placement and its history on editor(), the photos with their previews and copies on queue();
// screens connect to the part they show. Lives on the main thread. Paths are local file paths
// as QString, empty for none.
class Session : public QObject {
    Q_OBJECT

public:
    enum class Phase { setup, review, done };
    using ClashPolicy = orvane::ClashPolicy;
    using Services = SessionServices;

    static constexpr const auto& allClashPolicies = orvane::allClashPolicies;
    static constexpr const auto& allJpegCopies = orvane::allJpegCopies;

    // Restores the saved settings.
    explicit Session(Services services = {}, QObject* parent = nullptr);
    ~Session() override;

    Phase phase() const { return phase_; }
    QString folderPath() const { return folderPath_; }
    QString svgPath() const { return svgPath_; }
    QString customOutputPath() const { return customOutputPath_; }
    QString namePattern() const { return namePattern_; }
    void setNamePattern(const QString& pattern);
    ClashPolicy clashPolicy() const { return clashPolicy_; }
    void setClashPolicy(ClashPolicy policy);
    // How JPEG copies are encoded; saved.
    JpegCopies jpegCopies() const { return jpegCopies_; }
    void setJpegCopies(JpegCopies copies);
    bool showHelp() const { return showHelp_; }
    void setShowHelp(bool show);
    QString setupMessage() const { return setupMessage_; } // empty: none
    // The run's mark as the screens place it; none before the first run.
    const std::optional<MarkFacts>& markFacts() const { return markFacts_; }
    // The run's mark as the stage draws it.
    MarkRasters& markRasters() { return *markRasters_; }

    PlacementEditor& editor() { return *editor_; }
    const PlacementEditor& editor() const { return *editor_; }
    ReviewQueue& queue() { return *queue_; }
    const ReviewQueue& queue() const { return *queue_; }
    // The settings store, also for the keys the screens keep there ("appearance").
    QSettings& defaults();

    // Closes the help card for good: hides it and stores "helpSeen".
    void confirmHelpSeen();

    // Setup.
    void chooseFolder();
    void chooseSVG();
    void chooseOutputFolder();
    void useDefaultOutputFolder();
    QString defaultOutputPath() const;
    // The name the folder's first photo would be given; its day is read in the background, and
    // namingExampleChanged says when the example may read differently.
    QString namingExample();
    bool canStart() const;
    void start();
    void reset();

    // Review. `load` shows the photo at `index`: a photo stamped in this run with the placement
    // and history it was stamped with, any other with the placement carried on to it; nothing
    // outside the run. It does not wait for the photo to be read: the placement is fitted to the
    // photo's size when that arrives.
    void load(int index);
    // Stamps the photo on the stage and moves on. Nothing while its preview is still loading:
    // only a photo the user has seen is stamped. A photo that cannot be read is skipped.
    void stampAndAdvance();
    QString outputPath(const QString& photo) const;
    void back();
    void skip();
    void jump(int index);
    // Undo and redo reach the placement's history during the review only.
    void undo();
    void redo();
    // The mark's colour as drawn: automatic resolved against the preview under the mark.
    MarkColor resolvedColor() const;

    // Keyboard.
    void installKeyMonitor();
    bool handle(const KeyPress& key);
    // Whether `handle` would take the key now, without doing it. A held Return is taken but
    // stamps nothing.
    bool wouldHandle(const KeyPress& key) const;

Q_SIGNALS:
    void phaseChanged();
    void folderPathChanged();
    void svgPathChanged();
    void customOutputPathChanged();
    void namePatternChanged();
    void clashPolicyChanged();
    void jpegCopiesChanged();
    void showHelpChanged();
    void setupMessageChanged();
    void namingExampleChanged();

private:
    struct KeyCommand;
    // What the auto colour was measured on: the mark, the preview (by serial), placement and
    // photo size.
    struct ColorSample {
        MarkFacts mark;
        quint64 preview = 0;
        Placement placement;
        Size photo;
        friend bool operator==(const ColorSample&, const ColorSample&) = default;
    };

    void restore();
    // Where the run is, for moving through it.
    QString currentPhoto() const { return queue_->currentPhoto(); }
    int index() const { return queue_->index(); }
    void setPhase(Phase phase);
    void setFolderPath(const QString& path);
    void setSvgPath(const QString& path);
    void setCustomOutputPath(const QString& path);
    void setSetupMessage(const QString& message);
    // How this run names its copies, from the pattern and clash policy as they are now.
    run::Naming naming() const;
    std::optional<KeyCommand> command(const KeyPress& key) const;
    void perform(const KeyCommand& command);

    Phase phase_ = Phase::setup;
    QString folderPath_;
    QString svgPath_;
    QString customOutputPath_;
    QString namePattern_ = QStringLiteral("{name}");
    ClashPolicy clashPolicy_ = defaultClashPolicy;
    JpegCopies jpegCopies_ = defaultJpegCopies;
    bool showHelp_ = true;
    QString setupMessage_;

    std::optional<MarkFacts> markFacts_;
    std::shared_ptr<const workers::SharedMark> runMark_; // what the writer and the stage draw
    // Each photo stamped in this run, with the placement and history of its last stamp.
    QHash<QString, PlacementEditor::History> stampedWith_;
    mutable std::optional<std::pair<ColorSample, MarkColor>> colorSample_;
    QObject* keyMonitor_ = nullptr;
    bool loading_ = false; // the editor is given the photo once `load` is done with it

    std::unique_ptr<Settings> settings_;
    std::shared_ptr<Chooser> chooser_;
    // Every photo and mark is opened here and read, drawn or stamped by one of these.
    std::shared_ptr<workers::Pool> pool_;
    std::unique_ptr<FolderListing> listing_;
    PlacementEditor* editor_; // children of the session
    ReviewQueue* queue_;
    MarkRasters* markRasters_;
    std::unique_ptr<MarkLoader> markLoader_;
};

} // namespace orvane

Q_DECLARE_METATYPE(orvane::ClashPolicy)
Q_DECLARE_METATYPE(orvane::JpegCopies)
