/*
 * Holds one watermarking session and steps it through setup, review and done. The setup setters
 * and choosers keep the folder, mark and output choices and save them in Settings. start plans the
 * run, fixes the mark for it and hands the photo list to the ReviewQueue. In review, load moves
 * the queue to a photo and gives the PlacementEditor that photo's size, together with any edit
 * history kept from stamping it before. stampAndAdvance keeps that history, resolves the mark
 * colour and queues the copy, and one worker pool serves the listing, the queue, the mark loader
 * and the mark drawing.
 */
#include "session/Session.h"

#include "engine/run/Copy.h"
#include "engine/run/NamePattern.h"
#include "engine/stamping/OutputNames.h"
#include "session/FolderListing.h"
#include "session/MarkLoader.h"
#include "session/MarkRasters.h"
#include "session/Paths.h"
#include "session/Settings.h"

#include <utility>

namespace orvane {

namespace fs = std::filesystem;
using paths::toPath;
using paths::toQString;

Session::Session(Services services, QObject* parent)
    : QObject(parent)
    , settings_(std::make_unique<Settings>(std::move(services.defaults)))
    , chooser_(std::move(services.chooser))
    , pool_(std::make_shared<workers::Pool>(services.workers.value_or(workers::workerOptions(2))))
    , listing_(std::make_unique<FolderListing>(pool_))
    , editor_(new PlacementEditor(*settings_, std::move(services.clock), this))
    , queue_(new ReviewQueue(pool_, this))
    , markRasters_(new MarkRasters(this))
    , markLoader_(std::make_unique<MarkLoader>(pool_)) {
    // The naming example uses the first photo's capture time, which the listing reads later, so
    // the example is republished when that time arrives.
    connect(listing_.get(), &FolderListing::firstTakenRead, this, &Session::namingExampleChanged);
    // A photo's size is known only once its worker has read it, after `load` has returned.
    connect(queue_, &ReviewQueue::photoSizeChanged, this, [this] {
        // Inside load, Session::load hands the editor the size and any kept history itself, so the
        // signal is ignored there. A size delivered later by the worker resets the editor with the
        // editor's own current history.
        if (!loading_) {
            editor_->setPhoto(markFacts_, queue_->photoSize(), editor_->history());
        }
    });
    // Restoring goes through the setters, so a saved mark path already starts preparing on the
    // loader.
    restore();
}

Session::~Session() = default;

void Session::restore() {
    setFolderPath(settings_->folderPath().value_or(QString()));
    setSvgPath(settings_->svgPath().value_or(QString()));
    setCustomOutputPath(settings_->outputPath().value_or(QString()));
    // A pattern, clash policy or JPEG choice is applied only when one was saved, and its setter
    // writes the same value straight back to settings.
    if (const auto pattern = settings_->namePattern()) {
        setNamePattern(*pattern);
    }
    if (const auto policy = settings_->clashPolicy()) {
        setClashPolicy(*policy);
    }
    if (const auto copies = settings_->jpegCopies()) {
        setJpegCopies(*copies);
    }
    // Help shows until confirmHelpSeen records it as seen.
    setShowHelp(!settings_->helpSeen());
}

QSettings& Session::defaults() {
    return settings_->store();
}

// ---- Property setters: publish on change; settings are written on every assignment.

void Session::setPhase(Phase phase) {
    if (phase_ != phase) {
        phase_ = phase;
        Q_EMIT phaseChanged();
    }
}

void Session::setFolderPath(const QString& path) {
    if (folderPath_ != path) {
        folderPath_ = path;
        Q_EMIT folderPathChanged();
    }
}

void Session::setSvgPath(const QString& path) {
    if (svgPath_ != path) {
        svgPath_ = path;
        // Preparing as soon as the path changes lets start ask the loader for a mark it is already
        // loading.
        markLoader_->prepare(toPath(path));
        Q_EMIT svgPathChanged();
    }
}

void Session::setCustomOutputPath(const QString& path) {
    if (customOutputPath_ != path) {
        customOutputPath_ = path;
        Q_EMIT customOutputPathChanged();
    }
}

void Session::setNamePattern(const QString& pattern) {
    settings_->setNamePattern(pattern);
    if (namePattern_ != pattern) {
        namePattern_ = pattern;
        Q_EMIT namePatternChanged();
    }
}

void Session::setJpegCopies(JpegCopies copies) {
    settings_->setJpegCopies(copies);
    if (jpegCopies_ != copies) {
        jpegCopies_ = copies;
        Q_EMIT jpegCopiesChanged();
    }
}

void Session::setClashPolicy(ClashPolicy policy) {
    settings_->setClashPolicy(policy);
    if (clashPolicy_ != policy) {
        clashPolicy_ = policy;
        Q_EMIT clashPolicyChanged();
    }
}

void Session::setShowHelp(bool show) {
    if (showHelp_ != show) {
        showHelp_ = show;
        Q_EMIT showHelpChanged();
    }
}

void Session::setSetupMessage(const QString& message) {
    if (setupMessage_ != message) {
        setupMessage_ = message;
        Q_EMIT setupMessageChanged();
    }
}

void Session::confirmHelpSeen() {
    setShowHelp(false);
    settings_->setHelpSeen();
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
        .startFolder = folderPath_,
    });
    // A cancelled or empty choice leaves every setting as it was.
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    setFolderPath(*chosen);
    settings_->setFolderPath(*chosen);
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
        .startFolder = svgPath_.isEmpty() ? QString() : toQString(toPath(svgPath_).parent_path()),
        .fileTypes = {QStringLiteral("svg")},
    });
    if (!chosen || chosen->isEmpty()) {
        return;
    }
    setSvgPath(*chosen);
    settings_->setSvgPath(*chosen);
    setSetupMessage({});
}

void Session::chooseOutputFolder() {
    if (!chooser_) {
        return;
    }
    // An empty custom path stands for the default folder derived from the photo folder.
    QString startFolder = customOutputPath_.isEmpty() ? defaultOutputPath() : customOutputPath_;
    if (!startFolder.isEmpty() && !stamping::somethingAt(toPath(startFolder))) {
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
    setCustomOutputPath(*chosen);
    settings_->setOutputPath(*chosen);
    setSetupMessage({});
}

void Session::useDefaultOutputFolder() {
    setCustomOutputPath({});
    // The empty path saved here is what start later hands run::plan as the output folder.
    settings_->setOutputPath({});
    setSetupMessage({});
}

QString Session::defaultOutputPath() const {
    return toQString(run::defaultOutputFolder(toPath(folderPath_)));
}

QString Session::namingExample() {
    const FolderListing::Summary listing = listing_->summary(folderPath_);
    const run::Naming naming{
        .pattern = namePattern_.toStdString(),
        .outputFolder = {},
        .folderName =
            folderPath_.isEmpty() ? std::string("Folder") : run::folderName(toPath(folderPath_)),
        .clash = clashPolicy_,
    };
    // With no photo listed yet, a made-up camera file name shows the pattern, and std::max keeps
    // the count at least 1 for an empty or unlisted folder.
    const fs::path example = listing.first.empty() ? fs::path("DSC01234.jpg") : listing.first;
    const fs::path name =
        run::candidateName(naming, example, 0, std::max(listing.count, 1), listing.firstTaken);
    return toQString(name);
}

bool Session::canStart() const {
    return !folderPath_.isEmpty() && !svgPath_.isEmpty();
}

void Session::start() {
    if (!canStart()) {
        return;
    }
    std::string markProblem;
    // The mark is fetched before planning so that a mark problem becomes the plan's problem, and
    // start stops with a single setup message.
    MarkLoader::Mark mark = markLoader_->mark(toPath(svgPath_), markProblem);
    run::Start checked = run::plan({
        .photoFolder = toPath(folderPath_),
        .markProblem = mark ? std::nullopt : std::optional(markProblem),
        .pattern = namePattern_.toStdString(),
        .outputFolder = toPath(customOutputPath_),
    });
    if (!checked.plan) {
        setSetupMessage(QString::fromStdString(checked.problem));
        return;
    }
    run::Plan& plan = *checked.plan;
    // runMark_ changes only here, so choosing another SVG mid-run does not change what the run
    // stamps.
    runMark_ = std::move(mark);
    markFacts_ = MarkFacts{runMark_->aspect, runMark_->supportsColor};
    markRasters_->setDraw([pool = pool_, mark = runMark_](MarkColor color, Size size) {
        return workers::drawMark(*pool, *mark, color, size);
    });
    QStringList photos;
    for (const auto& photo : plan.photos) {
        photos.append(toQString(photo));
    }
    queue_->begin(photos, toQString(plan.outputFolder));
    // Kept histories belong to the previous run's photos.
    stampedWith_.clear();
    setSetupMessage({});
    // Loading comes before the phase change, so review opens with photo 0 already handed to the
    // editor.
    load(0);
    setPhase(Phase::review);
}

void Session::reset() {
    setPhase(Phase::setup);
    queue_->end();
    stampedWith_.clear();
}

// ---- Review

void Session::load(int index) {
    // While set, the photoSizeChanged handler stays out, because the lines below configure the
    // editor for this photo.
    loading_ = true;
    const bool loaded = queue_->load(index);
    loading_ = false;
    if (!loaded) {
        return;
    }
    // A photo stamped before reopens with the history it was stamped with; otherwise the editor
    // starts afresh at the photo's size, which may still be unknown until the worker reports.
    const auto kept = stampedWith_.constFind(currentPhoto());
    if (kept != stampedWith_.constEnd()) {
        editor_->setPhoto(markFacts_, queue_->photoSize(), *kept);
    } else {
        editor_->setPhoto(markFacts_, queue_->photoSize());
    }
}

run::Naming Session::naming() const {
    return {
        .pattern = namePattern_.toStdString(),
        .outputFolder = toPath(queue_->outputFolder()),
        .folderName = run::folderName(toPath(folderPath_)),
        .clash = clashPolicy_,
    };
}

QString Session::outputPath(const QString& photo) const {
    return queue_->outputPath(photo, naming());
}

void Session::stampAndAdvance() {
    const QString input = currentPhoto();
    // Stamping needs a current photo, the mark of a started run and an output folder.
    if (input.isEmpty() || !runMark_ || queue_->outputFolder().isEmpty()) {
        return;
    }
    switch (queue_->previewState()) {
    case ReviewQueue::PreviewState::loading:
        return; // only a photo the user has seen is stamped
    case ReviewQueue::PreviewState::unreadable:
        skip(); // there is nothing to stamp: the photo is passed over
        return;
    case ReviewQueue::PreviewState::shown:
        break;
    }
    // Kept before writing, so going back or jumping to this photo restores its placement.
    stampedWith_.insert(input, editor_->history());
    Placement accepted = editor_->placement();
    // The stamped copy gets the colour resolved against the current preview, not the editor's own
    // choice.
    accepted.color = resolvedColor();
    queue_->write(queue_->copyOrder(input, naming(), accepted, jpegCopies_), runMark_);
    // The last photo ends the run while its copy is still being written in the background.
    if (queue_->atLast()) {
        setPhase(Phase::done);
    } else {
        load(index() + 1);
    }
}

void Session::back() {
    if (phase_ == Phase::done) {
        setPhase(Phase::review);
        // Back from done returns to the last photo: with 5 photos, index 4.
        load(static_cast<int>(queue_->photos().size()) - 1);
    } else if (index() >= 1) {
        load(index() - 1);
    }
}

void Session::skip() {
    // A photo already stamped or failed keeps that status; only the move forward happens.
    queue_->markSkipped(currentPhoto());
    if (queue_->atLast()) {
        setPhase(Phase::done);
    } else {
        load(index() + 1);
    }
}

void Session::jump(int index) {
    // An index out of range is ignored; a valid one also reopens review from done.
    if (index < 0 || index >= queue_->photos().size()) {
        return;
    }
    if (phase_ == Phase::done) {
        setPhase(Phase::review);
    }
    load(index);
}

// ---- Placement editing

void Session::undo() {
    // Undo and redo act only during review and are ignored in setup and done.
    if (phase_ == Phase::review) {
        editor_->undo();
    }
}

void Session::redo() {
    if (phase_ == Phase::review) {
        editor_->redo();
    }
}

MarkColor Session::resolvedColor() const {
    // Before a run has fixed its mark, the colour is white.
    if (!markFacts_) {
        return MarkColor::white;
    }
    // The stage asks on every redraw and stamping asks again: the photo is measured once for
    // each preview, placement and mark shape, and the answer is the same as measuring anew.
    const Placement placement = editor_->placement();
    // The key covers the mark, preview, placement and photo size. Redrawing the same placement
    // returns the cached colour, while moving the mark or a new preview measures again.
    const ColorSample key{*markFacts_, queue_->previewSerial(), placement, queue_->photoSize()};
    if (colorSample_ && colorSample_->first == key) {
        return colorSample_->second;
    }
    // The preview is handed over as a function that yields nothing while the preview is empty.
    const MarkColor color = run::drawnColor(*markFacts_, placement, queue_->photoSize(), [this] {
        const Bitmap shown = queue_->preview();
        return shown.empty() ? std::nullopt : std::optional(shown);
    });
    colorSample_ = {key, color};
    return color;
}

} // namespace orvane
