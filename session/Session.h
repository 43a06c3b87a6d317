#pragma once

#include "engine/Bitmap.h"
#include "engine/Geometry.h"
#include "engine/MarkColor.h"
#include "engine/PhotoInfo.h"
#include "engine/Placement.h"
#include "session/Chooser.h"
#include "session/KeyPress.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace orvane {

class Mark;
class SerialQueue;

// What a session is built on. Every part may be left out: the settings store defaults to the
// user's (organisation and application "Orvane", native format), the clock to the steady
// clock; without a chooser the three choosers do nothing.
struct SessionServices {
    std::unique_ptr<QSettings> defaults{};
    std::shared_ptr<Chooser> chooser{};
    std::function<std::chrono::steady_clock::time_point()> clock{};
};

// The one controller of a run: which screen shows, the chosen folders and settings, the photos
// and the position in them, the placement with its undo history, per-photo outcomes, the
// current preview, and the two background workers that decode previews and write copies.
// Lives on the main thread; background work gets value copies and reports back there.
// Paths are local file paths as QString, empty for none.
class Session : public QObject {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString folderURL READ folderURL NOTIFY folderURLChanged)
    Q_PROPERTY(QString svgURL READ svgURL NOTIFY svgURLChanged)
    Q_PROPERTY(QString customOutputURL READ customOutputURL NOTIFY customOutputURLChanged)
    Q_PROPERTY(QString namePattern READ namePattern WRITE setNamePattern NOTIFY namePatternChanged)
    Q_PROPERTY(
        ClashPolicy clashPolicy READ clashPolicy WRITE setClashPolicy NOTIFY clashPolicyChanged)
    Q_PROPERTY(SnapMode snapMode READ snapMode NOTIFY snapModeChanged)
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
    enum class SnapMode { free, grid, center };
    Q_ENUM(SnapMode)
    enum class ClashPolicy { overwrite, keepBoth };
    Q_ENUM(ClashPolicy)
    enum class PhotoStatus { stamped, skipped };
    Q_ENUM(PhotoStatus)

    static constexpr std::array allSnapModes{SnapMode::free, SnapMode::grid, SnapMode::center};
    static constexpr std::array allClashPolicies{ClashPolicy::overwrite, ClashPolicy::keepBoth};

    // The stored words: "free", "grid", "center"; "overwrite", "keepBoth".
    static QString rawValue(SnapMode mode);
    static QString rawValue(ClashPolicy policy);
    static std::optional<SnapMode> snapModeFromRaw(const QString& raw);
    static std::optional<ClashPolicy> clashPolicyFromRaw(const QString& raw);

    using Statuses = QHash<QString, PhotoStatus>;
    using OptionalPhotoInfo = std::optional<PhotoInfo>;
    using Services = SessionServices;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Restores the saved settings.
    explicit Session(Services services = {}, QObject* parent = nullptr);
    // Does not wait for background work: queued writes still finish, and their reports, like
    // those of previews in flight, are dropped.
    ~Session() override;

    // Observable state.
    Phase phase() const { return phase_; }
    QString folderURL() const { return folderURL_; }
    QString svgURL() const { return svgURL_; }
    QString customOutputURL() const { return customOutputURL_; }
    QString namePattern() const { return namePattern_; }
    void setNamePattern(const QString& pattern);
    ClashPolicy clashPolicy() const { return clashPolicy_; }
    void setClashPolicy(ClashPolicy policy);
    SnapMode snapMode() const { return snapMode_; }
    double gridStep() const { return gridStep_; }
    bool showHelp() const { return showHelp_; }
    void setShowHelp(bool show);
    bool canUndo() const { return canUndo_; }
    bool canRedo() const { return canRedo_; }
    QStringList photos() const { return photos_; }
    int index() const { return index_; }
    Placement placement() const { return placement_; }
    Bitmap preview() const { return preview_; } // empty when there is none
    Size photoSize() const { return photoSize_; }
    OptionalPhotoInfo photoInfo() const { return photoInfo_; }
    Statuses statuses() const { return statuses_; }
    int writtenCount() const { return writtenCount_; }
    int pendingWrites() const { return pendingWrites_; }
    QString errorMessage() const { return errorMessage_; } // empty: none
    QString setupMessage() const { return setupMessage_; } // empty: none

    // Plain state.
    const std::shared_ptr<Mark>& mark() const { return mark_; }
    const QSet<QString>& written() const { return written_; }
    const QHash<QString, QString>& outputs() const { return outputs_; }
    const std::vector<Placement>& undoStack() const { return undoStack_; }
    const std::vector<Placement>& redoStack() const { return redoStack_; }
    QString outputFolder() const { return outputFolder_; }
    int previewGeneration() const { return previewGeneration_; }
    bool gestureActive() const { return gestureActive_; }
    void setGestureActive(bool active) { gestureActive_ = active; }
    Rect displayedPhotoRect() const { return displayedPhotoRect_; }
    void setDisplayedPhotoRect(Rect rect) { displayedPhotoRect_ = rect; }
    // The settings store, also for the keys the screens keep there ("appearance").
    QSettings& defaults() { return *defaults_; }

    // Closes the help card for good: hides it and stores "helpSeen".
    Q_INVOKABLE void confirmHelpSeen();

    // Setup.
    Q_INVOKABLE void chooseFolder();
    Q_INVOKABLE void chooseSVG();
    Q_INVOKABLE void chooseOutputFolder();
    Q_INVOKABLE void useDefaultOutputFolder();
    Q_INVOKABLE QString defaultOutputURL() const;
    Q_INVOKABLE QString namingExample();
    Q_INVOKABLE bool canStart() const;
    Q_INVOKABLE void start();
    Q_INVOKABLE void reset();

    // Review.
    Q_INVOKABLE QString currentPhoto() const;
    Q_INVOKABLE void load(int index);
    Q_INVOKABLE void stampAndAdvance();
    Q_INVOKABLE QString outputURL(const QString& photo);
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
    void folderURLChanged();
    void svgURLChanged();
    void customOutputURLChanged();
    void namePatternChanged();
    void clashPolicyChanged();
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
    struct ListingCache;
    // What the auto colour was sampled from: the preview (by serial), placement, photo size and
    // mark aspect.
    struct ColorSample {
        quint64 preview = 0;
        Placement placement;
        Size photo;
        double aspect = 0;
        friend bool operator==(const ColorSample&, const ColorSample&) = default;
    };

    void restore();
    void setPhase(Phase phase);
    void setFolderURL(const QString& path);
    void setSvgURL(const QString& path);
    void setCustomOutputURL(const QString& path);
    void setSnapMode(SnapMode mode);
    void setGridStepValue(double step);
    void setPhotos(const QStringList& photos);
    void setIndex(int index);
    void setPlacement(const Placement& placement);
    void setPreview(const Bitmap& preview);
    void setPhotoSize(Size size);
    void setPhotoInfo(const OptionalPhotoInfo& info);
    void setStatuses(const Statuses& statuses);
    void setWrittenCount(int count);
    void setPendingWrites(int count);
    void setErrorMessage(const QString& message);
    void setSetupMessage(const QString& message);
    void clearHistory();
    void updateUndoFlags();
    void snapshot(); // pushUndo unless a gesture is in progress
    void stepOpacity(double delta);
    void cycleSnapMode();
    void writeFinished(const QString& input, const QString& message, const QString& written);
    // The output name the pattern gives a photo, before any numbering.
    std::filesystem::path outputCandidate(const QString& photo) const;
    std::optional<KeyCommand> command(const KeyPress& key) const;
    void perform(const KeyCommand& command);

    Phase phase_ = Phase::setup;
    QString folderURL_;
    QString svgURL_;
    QString customOutputURL_;
    QString namePattern_ = QStringLiteral("{name}");
    ClashPolicy clashPolicy_ = ClashPolicy::overwrite;
    SnapMode snapMode_ = SnapMode::free;
    double gridStep_ = 5.0;
    bool showHelp_ = true;
    bool canUndo_ = false;
    bool canRedo_ = false;
    QStringList photos_;
    int index_ = 0;
    Placement placement_;
    Bitmap preview_;
    Size photoSize_;
    OptionalPhotoInfo photoInfo_;
    Statuses statuses_;
    int writtenCount_ = 0;
    int pendingWrites_ = 0;
    QString errorMessage_;
    QString setupMessage_;

    std::shared_ptr<Mark> mark_;
    std::shared_ptr<Mark> exportMark_; // handed to the writer only
    QSet<QString> written_;
    QHash<QString, QString> outputs_;
    // The copies this run has written, touched only on the write queue: stamping a photo again
    // replaces its own copy even under keepBoth.
    std::shared_ptr<std::set<std::filesystem::path>> ownCopies_ =
        std::make_shared<std::set<std::filesystem::path>>();
    std::vector<Placement> undoStack_;
    std::vector<Placement> redoStack_;
    bool gestureActive_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastNudge_; // none: long ago
    QString outputFolder_;
    int previewGeneration_ = 0;
    quint64 previewSerial_ = 0; // counts every change of preview_
    mutable std::optional<std::pair<ColorSample, MarkColor>> colorSample_;
    QObject* keyMonitor_ = nullptr;
    Rect displayedPhotoRect_;

    std::unique_ptr<QSettings> defaults_;
    std::shared_ptr<Chooser> chooser_;
    Clock clock_;
    std::unique_ptr<ListingCache> listingCache_;
    std::unique_ptr<SerialQueue> writeQueue_;
    std::unique_ptr<SerialQueue> previewQueue_;
};

} // namespace orvane

Q_DECLARE_METATYPE(orvane::Placement)
Q_DECLARE_METATYPE(orvane::Bitmap)
Q_DECLARE_METATYPE(orvane::Size)
