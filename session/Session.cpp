#include "session/Session.h"

#include "engine/Exporter.h"
#include "engine/FileNaming.h"
#include "engine/Luminance.h"
#include "engine/Mark.h"
#include "engine/PhotoReader.h"
#include "engine/PlacementGeometry.h"
#include "engine/Stamper.h"
#include "engine/Text.h"
#include "session/Paths.h"
#include "session/SerialQueue.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <utility>

namespace orvane {

namespace fs = std::filesystem;
using paths::toPath;
using paths::toQString;

namespace {

namespace key {
constexpr auto folderPath = "folderPath";
constexpr auto svgPath = "svgPath";
constexpr auto outputPath = "outputPath";
constexpr auto namePattern = "namePattern";
constexpr auto clashPolicy = "clashPolicy";
constexpr auto snapMode = "snapMode";
constexpr auto gridStep = "gridStep";
constexpr auto placement = "placement";
constexpr auto helpSeen = "helpSeen";
} // namespace key

constexpr int previewMaxPixels = 3000;
constexpr std::size_t undoLimit = 200;
constexpr auto nudgeMergeWindow = std::chrono::seconds(1);
constexpr auto listingSettleTime = std::chrono::seconds(2);

std::string utf8(const QString& s) {
    return s.toStdString();
}

std::string utf8(const fs::path& p) {
    return toQString(p).toStdString();
}

bool isText(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}

// A file-system failure in the words of the operating system, with the path it concerns.
QString describe(const fs::filesystem_error& error) {
    QString message = QString::fromStdString(error.code().message());
    if (!error.path1().empty()) {
        message += QStringLiteral(": ") + toQString(error.path1());
    }
    return message;
}

// A folder path with "." and ".." and links resolved, for comparing two folders.
fs::path resolvedFolder(const QString& folder) {
    std::error_code error;
    fs::path path = fs::weakly_canonical(toPath(folder), error);
    if (error) {
        path = fs::absolute(toPath(folder), error).lexically_normal();
    }
    if (!path.has_filename() && path.has_parent_path() && path.parent_path() != path) {
        path = path.parent_path();
    }
    return path;
}

void postToMainThread(std::function<void()> report) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(report), Qt::QueuedConnection);
    }
}

} // namespace

// The photo folder's listing and its first photo's date, kept while the folder is unchanged,
// so that typing in the pattern field does not list a large folder on every keystroke.
struct Session::ListingCache {
    QString folder;
    fs::file_time_type modified;
    int count = 0;
    fs::path first;
    std::optional<std::string> firstTaken;
};

QString Session::rawValue(SnapMode mode) {
    switch (mode) {
    case SnapMode::free:
        return QStringLiteral("free");
    case SnapMode::grid:
        return QStringLiteral("grid");
    case SnapMode::center:
        return QStringLiteral("center");
    }
    return {};
}

QString Session::rawValue(ClashPolicy policy) {
    switch (policy) {
    case ClashPolicy::overwrite:
        return QStringLiteral("overwrite");
    case ClashPolicy::keepBoth:
        return QStringLiteral("keepBoth");
    }
    return {};
}

std::optional<Session::SnapMode> Session::snapModeFromRaw(const QString& raw) {
    for (SnapMode mode : allSnapModes) {
        if (rawValue(mode) == raw) {
            return mode;
        }
    }
    return std::nullopt;
}

std::optional<Session::ClashPolicy> Session::clashPolicyFromRaw(const QString& raw) {
    for (ClashPolicy policy : allClashPolicies) {
        if (rawValue(policy) == raw) {
            return policy;
        }
    }
    return std::nullopt;
}

Session::Session(Services services, QObject* parent)
    : QObject(parent)
    , defaults_(std::move(services.defaults))
    , chooser_(std::move(services.chooser))
    , clock_(std::move(services.clock))
    , writeQueue_(
          std::make_unique<SerialQueue>(QStringLiteral("Orvane.write"), QThread::NormalPriority))
    , previewQueue_(
          std::make_unique<SerialQueue>(QStringLiteral("Orvane.preview"), QThread::HighPriority)) {
    if (!defaults_) {
        defaults_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                QStringLiteral("Orvane"), QStringLiteral("Orvane"));
    }
    if (!clock_) {
        clock_ = [] { return std::chrono::steady_clock::now(); };
    }
    restore();
}

Session::~Session() {
    // Nobody will see these previews; writes were asked for and still happen.
    previewQueue_->dropPending();
}

void Session::restore() {
    QSettings& store = *defaults_;
    if (const QVariant v = store.value(key::folderPath); isText(v)) {
        setFolderURL(v.toString());
    }
    if (const QVariant v = store.value(key::svgPath); isText(v)) {
        setSvgURL(v.toString());
    }
    if (const QVariant v = store.value(key::outputPath); isText(v)) {
        setCustomOutputURL(v.toString());
    }
    if (const QVariant v = store.value(key::namePattern); isText(v)) {
        setNamePattern(v.toString());
    }
    if (const QVariant v = store.value(key::clashPolicy); isText(v)) {
        if (const auto policy = clashPolicyFromRaw(v.toString())) {
            setClashPolicy(*policy);
        }
    }
    if (const QVariant v = store.value(key::snapMode); isText(v)) {
        if (const auto mode = snapModeFromRaw(v.toString())) {
            setSnapMode(*mode);
        }
    }
    setShowHelp(!store.value(key::helpSeen, false).toBool());
    if (const QVariant v = store.value(key::gridStep); v.isValid()) {
        bool ok = false;
        const double step = v.toDouble(&ok);
        if (ok && (step == 2.5 || step == 5.0 || step == 10.0)) {
            setGridStepValue(step);
        }
    }
    if (const QVariant v = store.value(key::placement);
        v.typeId() == QMetaType::QByteArray || isText(v)) {
        if (const auto stored = Placement::fromJson(v.toByteArray().toStdString())) {
            setPlacement(*stored);
        }
    }
}

// ---- Property setters: publish on change; settings are written on every assignment.

void Session::setPhase(Phase phase) {
    if (phase_ != phase) {
        phase_ = phase;
        Q_EMIT phaseChanged();
    }
}

void Session::setFolderURL(const QString& path) {
    if (folderURL_ != path) {
        folderURL_ = path;
        Q_EMIT folderURLChanged();
    }
}

void Session::setSvgURL(const QString& path) {
    if (svgURL_ != path) {
        svgURL_ = path;
        Q_EMIT svgURLChanged();
    }
}

void Session::setCustomOutputURL(const QString& path) {
    if (customOutputURL_ != path) {
        customOutputURL_ = path;
        Q_EMIT customOutputURLChanged();
    }
}

void Session::setNamePattern(const QString& pattern) {
    defaults_->setValue(key::namePattern, pattern);
    if (namePattern_ != pattern) {
        namePattern_ = pattern;
        Q_EMIT namePatternChanged();
    }
}

void Session::setClashPolicy(ClashPolicy policy) {
    defaults_->setValue(key::clashPolicy, rawValue(policy));
    if (clashPolicy_ != policy) {
        clashPolicy_ = policy;
        Q_EMIT clashPolicyChanged();
    }
}

void Session::setSnapMode(SnapMode mode) {
    defaults_->setValue(key::snapMode, rawValue(mode));
    if (snapMode_ != mode) {
        snapMode_ = mode;
        Q_EMIT snapModeChanged();
    }
}

void Session::setGridStepValue(double step) {
    defaults_->setValue(key::gridStep, step);
    if (gridStep_ != step) {
        gridStep_ = step;
        Q_EMIT gridStepChanged();
    }
}

void Session::setShowHelp(bool show) {
    if (showHelp_ != show) {
        showHelp_ = show;
        Q_EMIT showHelpChanged();
    }
}

void Session::confirmHelpSeen() {
    setShowHelp(false);
    defaults_->setValue(key::helpSeen, true);
}

void Session::setPhotos(const QStringList& photos) {
    if (photos_ != photos) {
        photos_ = photos;
        Q_EMIT photosChanged();
    }
}

void Session::setIndex(int index) {
    if (index_ != index) {
        index_ = index;
        Q_EMIT indexChanged();
    }
}

void Session::setPlacement(const Placement& placement) {
    if (!(placement_ == placement)) {
        placement_ = placement;
        Q_EMIT placementChanged();
    }
}

void Session::setPreview(const Bitmap& preview) {
    if (preview_.empty() && preview.empty()) {
        return;
    }
    preview_ = preview;
    ++previewSerial_;
    Q_EMIT previewChanged();
}

void Session::setPhotoSize(Size size) {
    if (!(photoSize_ == size)) {
        photoSize_ = size;
        Q_EMIT photoSizeChanged();
    }
}

void Session::setPhotoInfo(const OptionalPhotoInfo& info) {
    photoInfo_ = info;
    Q_EMIT photoInfoChanged();
}

void Session::setStatuses(const Statuses& statuses) {
    if (statuses_ != statuses) {
        statuses_ = statuses;
        Q_EMIT statusesChanged();
    }
}

void Session::setWrittenCount(int count) {
    if (writtenCount_ != count) {
        writtenCount_ = count;
        Q_EMIT writtenCountChanged();
    }
}

void Session::setPendingWrites(int count) {
    if (pendingWrites_ != count) {
        pendingWrites_ = count;
        Q_EMIT pendingWritesChanged();
    }
}

void Session::setErrorMessage(const QString& message) {
    if (errorMessage_ != message) {
        errorMessage_ = message;
        Q_EMIT errorMessageChanged();
    }
}

void Session::setSetupMessage(const QString& message) {
    if (setupMessage_ != message) {
        setupMessage_ = message;
        Q_EMIT setupMessageChanged();
    }
}

// ---- Setup

void Session::chooseFolder() {
    if (!chooser_) {
        return;
    }
    const auto chosen = chooser_->choose({
        .kind = ChooserRequest::Kind::folder,
        .prompt = QStringLiteral("Choose"),
        .message = QStringLiteral("Choose the folder of photos to watermark."),
        .startFolder = folderURL_,
    });
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    setFolderURL(*chosen);
    defaults_->setValue(key::folderPath, *chosen);
    setSetupMessage({});
}

void Session::chooseSVG() {
    if (!chooser_) {
        return;
    }
    const auto chosen = chooser_->choose({
        .kind = ChooserRequest::Kind::file,
        .prompt = QStringLiteral("Choose"),
        .message = QStringLiteral("Choose the SVG watermark."),
        .startFolder = svgURL_.isEmpty() ? QString() : toQString(toPath(svgURL_).parent_path()),
        .fileTypes = {QStringLiteral("svg")},
    });
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    setSvgURL(*chosen);
    defaults_->setValue(key::svgPath, *chosen);
    setSetupMessage({});
}

void Session::chooseOutputFolder() {
    if (!chooser_) {
        return;
    }
    QString startFolder = customOutputURL_.isEmpty() ? defaultOutputURL() : customOutputURL_;
    if (!startFolder.isEmpty() && !Exporter::somethingAt(toPath(startFolder))) {
        // The default folder usually does not exist before the first run.
        startFolder = toQString(toPath(startFolder).lexically_normal().parent_path());
    }
    const auto chosen = chooser_->choose({
        .kind = ChooserRequest::Kind::folder,
        .prompt = QStringLiteral("Choose"),
        .message = QStringLiteral("Choose where the stamped copies go."),
        .startFolder = startFolder,
        .canCreateFolders = true,
    });
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    setCustomOutputURL(*chosen);
    defaults_->setValue(key::outputPath, *chosen);
    setSetupMessage({});
}

void Session::useDefaultOutputFolder() {
    setCustomOutputURL({});
    defaults_->remove(key::outputPath);
    setSetupMessage({});
}

QString Session::defaultOutputURL() const {
    if (folderURL_.isEmpty()) {
        return {};
    }
    fs::path folder = toPath(folderURL_).lexically_normal();
    if (!folder.has_filename() && folder.has_parent_path() && folder.parent_path() != folder) {
        folder = folder.parent_path();
    }
    return toQString(folder.parent_path() /
                     toPath(paths::folderName(folderURL_) + QStringLiteral(" watermarked")));
}

QString Session::namingExample() {
    ListingCache listing;
    if (!folderURL_.isEmpty()) {
        const fs::path folder = toPath(folderURL_);
        std::error_code error;
        const auto modified = fs::last_write_time(folder, error);
        if (!error && listingCache_ && listingCache_->folder == folderURL_ &&
            listingCache_->modified == modified) {
            listing = *listingCache_;
        } else {
            listing.folder = folderURL_;
            listing.modified = modified;
            const auto list = Exporter::photos(folder);
            listing.count = static_cast<int>(list.size());
            if (!list.empty()) {
                listing.first = list.front();
                if (const auto info = Exporter::info(listing.first)) {
                    listing.firstTaken = info->taken;
                }
            }
            // File times are coarse: a folder changed within the last moments may change
            // again without its time moving, so only a settled folder's listing is kept.
            const bool settled =
                !error && fs::file_time_type::clock::now() - modified > listingSettleTime;
            listingCache_ = settled ? std::make_unique<ListingCache>(listing) : nullptr;
        }
    }
    const fs::path& first = listing.first;
    const std::string stem = first.empty() ? std::string("DSC01234") : utf8(first.stem());
    const std::string extension =
        first.empty() ? std::string("jpg") : Exporter::outputType(first).extension;
    const std::string folderName =
        folderURL_.isEmpty() ? std::string("Folder") : utf8(paths::folderName(folderURL_));
    const FileNaming::NameFields fields{
        .stem = stem,
        .index = 0,
        .count = std::max(listing.count, 1),
        .date = listing.firstTaken,
        .folder = folderName,
    };
    const std::string name = FileNaming::render(utf8(namePattern_), fields);
    return QString::fromStdString(name + "." + extension);
}

bool Session::canStart() const {
    return !folderURL_.isEmpty() && !svgURL_.isEmpty();
}

void Session::start() {
    if (folderURL_.isEmpty() || svgURL_.isEmpty()) {
        return;
    }
    try {
        auto mark = std::make_shared<Mark>(toPath(svgURL_));
        mark_ = std::move(mark);
        exportMark_ = std::make_shared<Mark>(toPath(svgURL_));
    } catch (const fs::filesystem_error& error) {
        setSetupMessage(describe(error));
        return;
    } catch (const std::exception& error) {
        setSetupMessage(QString::fromStdString(error.what()));
        return;
    }

    QStringList list;
    for (const auto& photo : Exporter::photos(toPath(folderURL_))) {
        list.append(toQString(photo));
    }
    if (list.isEmpty()) {
        setSetupMessage(QStringLiteral("No JPEG, TIFF, PNG, or HEIC files in ") +
                        paths::folderName(folderURL_) + QStringLiteral("."));
        return;
    }

    const QString output = customOutputURL_.isEmpty() ? defaultOutputURL() : customOutputURL_;

    const std::string pattern = utf8(namePattern_);
    const std::string_view trimmed = text::trimmedSpaces(pattern);
    if (!trimmed.empty() && trimmed.find("{name}") == std::string_view::npos &&
        trimmed.find("{n}") == std::string_view::npos) {
        setSetupMessage(QStringLiteral("The filename pattern needs {name} or {n}, or every photo "
                                       "would get the same name."));
        return;
    }

    // Resolving links as well: an alias of the photo folder would overwrite the originals too.
    if (resolvedFolder(output) == resolvedFolder(folderURL_)) {
        setSetupMessage(QStringLiteral("The output folder is the photo folder itself, which would "
                                       "overwrite the originals. Choose another."));
        return;
    }

    setPhotos(list);
    outputFolder_ = output;
    setStatuses({});
    written_.clear();
    outputs_.clear();
    ownCopies_ = std::make_shared<std::set<fs::path>>();
    setWrittenCount(0);
    setErrorMessage({});
    setSetupMessage({});
    load(0);
    setPhase(Phase::review);
}

void Session::reset() {
    setPhase(Phase::setup);
    setPhotos({});
    ++previewGeneration_; // a decode still in flight belongs to the run being left
    setPreview({});
    setPhotoSize({});
    setPhotoInfo(std::nullopt);
    setStatuses({});
}

// ---- Review

QString Session::currentPhoto() const {
    if (index_ < 0 || index_ >= photos_.size()) {
        return {};
    }
    return photos_.at(index_);
}

void Session::load(int index) {
    if (index < 0 || index >= photos_.size()) {
        return;
    }
    setIndex(index);
    const fs::path photo = toPath(photos_.at(index));
    const auto info = Exporter::info(photo);
    setPhotoInfo(info);
    setPhotoSize(info ? info->pixelSize : Size{});
    if (mark_) {
        setPlacement(mark_->clamped(placement_, photoSize_));
    }
    clearHistory();
    const int generation = ++previewGeneration_;
    // The old preview's pixels (up to 18 MB) are handed to the worker to be freed there:
    // returning that much memory costs the main thread milliseconds.
    Bitmap shown = std::exchange(preview_, Bitmap{});
    ++previewSerial_;
    if (!shown.empty()) {
        Q_EMIT previewChanged();
    }
    previewQueue_->post(
        [session = QPointer(this), photo, generation, shown = std::move(shown)]() mutable {
            shown = Bitmap{};
            auto decoded = Exporter::preview(photo, previewMaxPixels);
            postToMainThread([session, generation, decoded = std::move(decoded)] {
                if (session && session->previewGeneration_ == generation) {
                    session->setPreview(decoded ? *decoded : Bitmap{});
                }
            });
        });
}

fs::path Session::outputCandidate(const QString& photo) const {
    const fs::path source = toPath(photo);
    qsizetype position = photos_.indexOf(photo);
    if (position < 0) {
        position = index_;
    }
    std::optional<std::string> taken;
    if (position == index_) {
        taken = photoInfo_ ? photoInfo_->taken : std::nullopt;
    } else if (const auto info = Exporter::info(source)) {
        taken = info->taken;
    }
    const FileNaming::NameFields fields{
        .stem = utf8(source.stem()),
        .index = position,
        .count = photos_.size(),
        .date = taken,
        .folder = utf8(paths::folderName(folderURL_)),
    };
    const std::string name = FileNaming::render(utf8(namePattern_), fields);
    return toPath(outputFolder_) /
           toPath(QString::fromStdString(name + "." + Exporter::outputType(source).extension));
}

QString Session::outputURL(const QString& photo) {
    if (const auto known = outputs_.constFind(photo); known != outputs_.constEnd()) {
        return *known;
    }
    QSet<QString> assigned;
    for (const QString& output : std::as_const(outputs_)) {
        assigned.insert(output);
    }
    return toQString(Exporter::runOutputPath(
        outputCandidate(photo), clashPolicy_ == ClashPolicy::keepBoth,
        [&](const fs::path& path) { return assigned.contains(toQString(path)); }));
}

void Session::stampAndAdvance() {
    const QString input = currentPhoto();
    if (input.isEmpty() || !exportMark_ || outputFolder_.isEmpty()) {
        return;
    }
    Placement accepted = placement_;
    accepted.color = resolvedColor();
    const QString output = outputURL(input);
    outputs_.insert(input, output);
    setPendingWrites(pendingWrites_ + 1);
    setErrorMessage({});

    // Under keepBoth a file that another program puts at the chosen name meanwhile is kept too:
    // the copy then takes the next free name. A copy this run wrote itself is simply replaced.
    std::function<fs::path()> nextFree;
    if (clashPolicy_ == ClashPolicy::keepBoth) {
        nextFree = [candidate = outputCandidate(input)] { return Exporter::uniqued(candidate); };
    }
    writeQueue_->post([session = QPointer(this), input, source = toPath(input),
                       target = toPath(output), mark = exportMark_, accepted,
                       ownCopies = ownCopies_, nextFree] {
        QString description;
        fs::path written = target;
        try {
            written = Exporter::stamp(source, target, *mark, accepted,
                                      ownCopies->contains(target) ? std::function<fs::path()>()
                                                                  : nextFree);
            ownCopies->insert(written);
        } catch (const fs::filesystem_error& error) {
            description = describe(error);
        } catch (const std::exception& error) {
            description = QString::fromStdString(error.what());
        } catch (...) {
            description = QStringLiteral("Could not write ") + toQString(target.filename()) +
                          QStringLiteral(".");
        }
        const QString message = description.isEmpty() ? QString()
                                                      : toQString(source.filename()) +
                                                            QStringLiteral(": ") + description;
        postToMainThread([session, input, message, written = toQString(written)] {
            if (session) {
                session->writeFinished(input, message, written);
            }
        });
    });

    if (index_ + 1 < photos_.size()) {
        load(index_ + 1);
    } else {
        setPhase(Phase::done);
    }
}

void Session::writeFinished(const QString& input, const QString& message, const QString& written) {
    setPendingWrites(pendingWrites_ - 1);
    if (!message.isEmpty()) {
        setErrorMessage(message);
        if (statuses_.value(input, PhotoStatus::skipped) == PhotoStatus::stamped) {
            Statuses statuses = statuses_;
            statuses.remove(input);
            setStatuses(statuses);
        }
        return;
    }
    outputs_.insert(input, written);
    written_.insert(input);
    setWrittenCount(static_cast<int>(written_.size()));
    Statuses statuses = statuses_;
    statuses.insert(input, PhotoStatus::stamped);
    setStatuses(statuses);
}

void Session::back() {
    if (phase_ == Phase::done) {
        setPhase(Phase::review);
        load(static_cast<int>(photos_.size()) - 1);
    } else if (index_ >= 1) {
        load(index_ - 1);
    }
}

void Session::skip() {
    const QString photo = currentPhoto();
    if (!photo.isEmpty() && !statuses_.contains(photo)) {
        Statuses statuses = statuses_;
        statuses.insert(photo, PhotoStatus::skipped);
        setStatuses(statuses);
    }
    if (index_ + 1 >= photos_.size()) {
        setPhase(Phase::done);
    } else {
        load(index_ + 1);
    }
}

void Session::jump(int index) {
    if (index < 0 || index >= photos_.size()) {
        return;
    }
    if (phase_ == Phase::done) {
        setPhase(Phase::review);
    }
    load(index);
}

// ---- Placement editing

void Session::apply(Placement placement, bool snapping) {
    if (mark_) {
        if (snapping) {
            switch (snapMode_) {
            case SnapMode::free:
                break;
            case SnapMode::grid:
                placement = mark_->snapped(placement, photoSize_, gridStep_ / 100);
                break;
            case SnapMode::center:
                placement = geometry::centerPulled(placement);
                break;
            }
        }
        placement = mark_->clamped(placement, photoSize_);
    }
    setPlacement(placement);
    if (const auto json = placement.toJson()) {
        defaults_->setValue(key::placement, QByteArray::fromStdString(*json));
    }
}

void Session::updateUndoFlags() {
    const bool canUndo = !undoStack_.empty();
    const bool canRedo = !redoStack_.empty();
    if (canUndo_ != canUndo) {
        canUndo_ = canUndo;
        Q_EMIT canUndoChanged();
    }
    if (canRedo_ != canRedo) {
        canRedo_ = canRedo;
        Q_EMIT canRedoChanged();
    }
}

void Session::clearHistory() {
    undoStack_.clear();
    redoStack_.clear();
    updateUndoFlags();
}

void Session::pushUndo() {
    undoStack_.push_back(placement_);
    if (undoStack_.size() > undoLimit) {
        undoStack_.erase(undoStack_.begin());
    }
    redoStack_.clear();
    updateUndoFlags();
}

void Session::snapshot() {
    if (!gestureActive_) {
        pushUndo();
    }
}

void Session::undo() {
    if (phase_ != Phase::review || undoStack_.empty()) {
        return;
    }
    const Placement previous = undoStack_.back();
    undoStack_.pop_back();
    redoStack_.push_back(placement_);
    apply(previous, true);
    updateUndoFlags();
}

void Session::redo() {
    if (phase_ != Phase::review || redoStack_.empty()) {
        return;
    }
    const Placement next = redoStack_.back();
    redoStack_.pop_back();
    undoStack_.push_back(placement_);
    apply(next, true);
    updateUndoFlags();
}

void Session::beginGesture() {
    if (!gestureActive_) {
        pushUndo();
        gestureActive_ = true;
    }
}

void Session::endGesture() {
    gestureActive_ = false;
}

void Session::setSnap(SnapMode mode) {
    if (mode == snapMode_) {
        return;
    }
    setSnapMode(mode);
    if (mode == SnapMode::free) {
        return; // switching snapping off moves nothing
    }
    snapshot();
    apply(placement_, true);
}

void Session::setGridStep(double step) {
    if (step == gridStep_) {
        return;
    }
    setGridStepValue(step);
    if (snapMode_ != SnapMode::grid) {
        return;
    }
    snapshot();
    apply(placement_, true);
}

void Session::nudge(double dx, double dy) {
    if (!(displayedPhotoRect_.width > 0) || !(displayedPhotoRect_.height > 0)) {
        return;
    }
    const auto now = clock_();
    const bool continues = lastNudge_ && now - *lastNudge_ < nudgeMergeWindow;
    lastNudge_ = now;
    if (!continues) {
        snapshot();
    }
    Placement moved = placement_;
    if (snapMode_ == SnapMode::grid) {
        const auto sign = [](double v) { return double((v > 0) - (v < 0)); };
        moved.centerX += gridStep_ / 100 * sign(dx);
        moved.centerY += gridStep_ / 100 * sign(dy);
        apply(moved, true);
    } else {
        moved.centerX += dx / displayedPhotoRect_.width;
        moved.centerY += dy / displayedPhotoRect_.height;
        // Centre mode would pull a small nudge straight back to the middle.
        apply(moved, snapMode_ == SnapMode::free);
    }
}

void Session::cycleColor() {
    if (!mark_ || !mark_->supportsColor()) {
        return;
    }
    snapshot();
    Placement next = placement_;
    const auto at = std::find(allMarkColors.begin(), allMarkColors.end(), next.color);
    next.color =
        (at == allMarkColors.end() || at + 1 == allMarkColors.end()) ? allMarkColors[0] : *(at + 1);
    apply(next, true);
}

void Session::stepOpacity(double delta) {
    snapshot();
    Placement next = placement_;
    // Whole hundredths, however often it is stepped.
    next.opacity = geometry::roundHalfAway((next.opacity + delta) * 100) / 100;
    apply(next, true);
}

void Session::cycleSnapMode() {
    const auto at = std::find(allSnapModes.begin(), allSnapModes.end(), snapMode_);
    setSnap((at == allSnapModes.end() || at + 1 == allSnapModes.end()) ? allSnapModes[0]
                                                                       : *(at + 1));
}

MarkColor Session::resolvedColor() const {
    if (!mark_ || !mark_->supportsColor()) {
        return MarkColor::white;
    }
    if (placement_.color != MarkColor::automatic) {
        return placement_.color;
    }
    if (preview_.empty() || !(photoSize_.width > 0) || !(photoSize_.height > 0)) {
        return MarkColor::white;
    }
    // The stage asks on every redraw and stamping asks again: sampling is done once for each
    // preview, placement and mark shape, and the answer is the same as sampling anew.
    const ColorSample key{previewSerial_, placement_, photoSize_, mark_->aspect()};
    if (colorSample_ && colorSample_->first == key) {
        return colorSample_->second;
    }
    const Rect mark = geometry::markRect(placement_, photoSize_, mark_->aspect());
    const Rect normalised{mark.x / photoSize_.width, mark.y / photoSize_.height,
                          mark.width / photoSize_.width, mark.height / photoSize_.height};
    const MarkColor color = Exporter::averageLuminance(preview_, normalised) > 0.5
                                ? MarkColor::black
                                : MarkColor::white;
    colorSample_ = {key, color};
    return color;
}

void Session::waitUntilIdle() {
    previewQueue_->waitUntilIdle();
    writeQueue_->waitUntilIdle();
    QCoreApplication::sendPostedEvents();
}

} // namespace orvane
