#pragma once

#include "engine/Bitmap.h"
#include "engine/Geometry.h"
#include "engine/MarkColor.h"
#include "engine/Placement.h"
#include "engine/photo/PhotoInfo.h"
#include "engine/run/Plan.h"
#include "session/Chooser.h"
#include "session/KeyPress.h"
#include "session/PlacementEditor.h"
#include "session/ReviewQueue.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvane {

class FolderListing;
class Mark;
class Settings;

// What a session is built on. Every part may be left out: the settings store defaults to the
// user's (organisation and application "Orvane", native format), the clock to the steady
// clock; without a chooser the three choosers do nothing.
struct SessionServices {
    std::unique_ptr<QSettings> defaults{};
    std::shared_ptr<Chooser> chooser{};
    std::function<std::chrono::steady_clock::time_point()> clock{};
};

// The one object the screens talk to about a run: which screen shows, the chosen folders and
// naming, and, through its parts, the saved settings (Settings), the photos and their copies
// (ReviewQueue) and the mark's placement (PlacementEditor). Its properties and operations are
// the parts' own, published in one place; what it does itself is to start and leave runs and
// to tie the parts together. Lives on the main thread. Paths are local file paths as QString,
// empty for none.
class Session : public QObject {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString folderPath READ folderPath NOTIFY folderPathChanged)
    Q_PROPERTY(QString svgPath READ svgPath NOTIFY svgPathChanged)
    Q_PROPERTY(QString customOutputPath READ customOutputPath NOTIFY customOutputPathChanged)
    Q_PROPERTY(QString namePattern READ namePattern WRITE setNamePattern NOTIFY namePatternChanged)
    Q_PROPERTY(
        ClashPolicy clashPolicy READ clashPolicy WRITE setClashPolicy NOTIFY clashPolicyChanged)
    Q_PROPERTY(JpegCopies jpegCopies READ jpegCopies WRITE setJpegCopies NOTIFY jpegCopiesChanged)
    Q_PROPERTY(orvane::PlacementEditor::SnapMode snapMode READ snapMode NOTIFY snapModeChanged)
    Q_PROPERTY(double gridStep READ gridStep NOTIFY gridStepChanged)
    Q_PROPERTY(bool showHelp READ showHelp WRITE setShowHelp NOTIFY showHelpChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY canRedoChanged)
    Q_PROPERTY(QStringList photos READ photos NOTIFY photosChanged)
    Q_PROPERTY(int index READ index NOTIFY indexChanged)
    Q_PROPERTY(orvane::Placement placement READ placement NOTIFY placementChanged)
    Q_PROPERTY(orvane::Bitmap preview READ preview NOTIFY previewChanged)
    Q_PROPERTY(orvane::Size photoSize READ photoSize NOTIFY photoSizeChanged)
    Q_PROPERTY(OptionalPhotoInfo photoInfo READ photoInfo NOTIFY photoInfoChanged)
    Q_PROPERTY(Statuses statuses READ statuses NOTIFY statusesChanged)
    Q_PROPERTY(int writtenCount READ writtenCount NOTIFY writtenCountChanged)
    Q_PROPERTY(int pendingWrites READ pendingWrites NOTIFY pendingWritesChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString setupMessage READ setupMessage NOTIFY setupMessageChanged)

public:
    enum class Phase { setup, review, done };
    Q_ENUM(Phase)
    using SnapMode = PlacementEditor::SnapMode;
    using ClashPolicy = orvane::ClashPolicy;
    using PhotoStatus = ReviewQueue::PhotoStatus;
    using Statuses = ReviewQueue::Statuses;
    using OptionalPhotoInfo = std::optional<PhotoInfo>;
    using Services = SessionServices;

    static constexpr const auto& allSnapModes = PlacementEditor::allSnapModes;
    static constexpr const auto& gridSteps = PlacementEditor::gridSteps;
    static constexpr const auto& allClashPolicies = orvane::allClashPolicies;
    static constexpr const auto& allJpegCopies = orvane::allJpegCopies;

    // Restores the saved settings.
    explicit Session(Services services = {}, QObject* parent = nullptr);
    ~Session() override;

    // Observable state.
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
    SnapMode snapMode() const { return editor_->snapMode(); }
    double gridStep() const { return editor_->gridStep(); }
    bool showHelp() const { return showHelp_; }
    void setShowHelp(bool show);
    bool canUndo() const { return editor_->canUndo(); }
    bool canRedo() const { return editor_->canRedo(); }
    QStringList photos() const { return queue_->photos(); }
    int index() const { return queue_->index(); }
    Placement placement() const { return editor_->placement(); }
    Bitmap preview() const { return queue_->preview(); } // empty when there is none
    Size photoSize() const { return queue_->photoSize(); }
    OptionalPhotoInfo photoInfo() const { return queue_->photoInfo(); }
    Statuses statuses() const { return queue_->statuses(); }
    int writtenCount() const { return queue_->writtenCount(); }
    int pendingWrites() const { return queue_->pendingWrites(); }
    QString errorMessage() const { return queue_->errorMessage(); } // empty: none
    QString setupMessage() const { return setupMessage_; }          // empty: none

    // Plain state.
    const std::shared_ptr<Mark>& mark() const { return mark_; }
    const QSet<QString>& written() const { return queue_->written(); }
    const QHash<QString, QString>& outputs() const { return queue_->outputs(); }
    const std::vector<Placement>& undoStack() const { return editor_->undoStack(); }
    const std::vector<Placement>& redoStack() const { return editor_->redoStack(); }
    QString outputFolder() const { return queue_->outputFolder(); }
    int previewGeneration() const { return queue_->previewGeneration(); }
    bool gestureActive() const { return editor_->gestureActive(); }
    void setGestureActive(bool active) { editor_->setGestureActive(active); }
    Rect displayedPhotoRect() const { return editor_->displayedPhotoRect(); }
    void setDisplayedPhotoRect(Rect rect) { editor_->setDisplayedPhotoRect(rect); }
    // The settings store, also for the keys the screens keep there ("appearance").
    QSettings& defaults();

    // Closes the help card for good: hides it and stores "helpSeen".
    Q_INVOKABLE void confirmHelpSeen();

    // Setup.
    Q_INVOKABLE void chooseFolder();
    Q_INVOKABLE void chooseSVG();
    Q_INVOKABLE void chooseOutputFolder();
    Q_INVOKABLE void useDefaultOutputFolder();
    Q_INVOKABLE QString defaultOutputPath() const;
    Q_INVOKABLE QString namingExample();
    Q_INVOKABLE bool canStart() const;
    Q_INVOKABLE void start();
    Q_INVOKABLE void reset();

    // Review.
    Q_INVOKABLE QString currentPhoto() const { return queue_->currentPhoto(); }
    Q_INVOKABLE void load(int index);
    Q_INVOKABLE void stampAndAdvance();
    Q_INVOKABLE QString outputPath(const QString& photo) const;
    Q_INVOKABLE void back();
    Q_INVOKABLE void skip();
    Q_INVOKABLE void jump(int index);

    // Placement editing.
    Q_INVOKABLE void apply(orvane::Placement placement, bool snapping);
    Q_INVOKABLE void pushUndo();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void setSnap(SnapMode mode);
    Q_INVOKABLE void setGridStep(double step);
    Q_INVOKABLE void nudge(double dx, double dy);
    Q_INVOKABLE void cycleColor();
    Q_INVOKABLE orvane::MarkColor resolvedColor() const;
    // A drag or slider gesture: one undo step for all of it.
    Q_INVOKABLE void beginGesture();
    // One change of the placement, snapped and kept on the photo: an undo step of its own
    // unless a gesture is under way.
    Q_INVOKABLE void changePlacement(orvane::Placement placement);
    Q_INVOKABLE void endGesture();

    // Keyboard.
    Q_INVOKABLE void installKeyMonitor();
    bool handle(const KeyPress& key);
    // Whether `handle` would carry out the key now, without doing it.
    bool wouldHandle(const KeyPress& key) const;

    // Blocks until both background workers are idle, then delivers their reports. For tests,
    // and for the application at quit so that queued copies are written.
    void waitUntilIdle();

Q_SIGNALS:
    void phaseChanged();
    void folderPathChanged();
    void svgPathChanged();
    void customOutputPathChanged();
    void namePatternChanged();
    void clashPolicyChanged();
    void jpegCopiesChanged();
    void snapModeChanged();
    void gridStepChanged();
    void showHelpChanged();
    void canUndoChanged();
    void canRedoChanged();
    void photosChanged();
    void indexChanged();
    void placementChanged();
    void previewChanged();
    void photoSizeChanged();
    void photoInfoChanged();
    void statusesChanged();
    void writtenCountChanged();
    void pendingWritesChanged();
    void errorMessageChanged();
    void setupMessageChanged();

private:
    struct KeyCommand;
    // What the auto colour was measured on: the mark, the preview (by serial), placement, photo
    // size and mark aspect.
    struct ColorSample {
        const Mark* mark = nullptr;
        quint64 preview = 0;
        Placement placement;
        Size photo;
        double aspect = 0;
        friend bool operator==(const ColorSample&, const ColorSample&) = default;
    };

    void forwardSignals();
    void restore();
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

    std::shared_ptr<Mark> mark_;
    std::shared_ptr<Mark> exportMark_; // handed to the writer only
    mutable std::optional<std::pair<ColorSample, MarkColor>> colorSample_;
    QObject* keyMonitor_ = nullptr;

    std::unique_ptr<Settings> settings_;
    std::shared_ptr<Chooser> chooser_;
    std::unique_ptr<FolderListing> listing_;
    PlacementEditor* editor_; // children of the session
    ReviewQueue* queue_;
};

} // namespace orvane

Q_DECLARE_METATYPE(orvane::Placement)
Q_DECLARE_METATYPE(orvane::Bitmap)
Q_DECLARE_METATYPE(orvane::Size)
Q_DECLARE_METATYPE(orvane::ClashPolicy)
Q_DECLARE_METATYPE(orvane::JpegCopies)
