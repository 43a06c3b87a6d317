#include "session/ReviewQueue.h"

#include "engine/ExportError.h"
#include "engine/run/Copy.h"
#include "engine/run/Plan.h"
#include "session/Paths.h"
#include "session/SerialQueue.h"

#include <QCoreApplication>
#include <QPointer>
#include <utility>

namespace orvane {

namespace fs = std::filesystem;
using paths::toPath;
using paths::toQString;

namespace {

void postToMainThread(std::function<void()> report) {
    if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(app, std::move(report), Qt::QueuedConnection);
    }
}

// The engine's sentence for a photo it cannot read: "Could not read NAME."
QString unreadable(const QString& photo) {
    return QString::fromUtf8(ExportError::cannotRead(toPath(photo)).what());
}

} // namespace

ReviewQueue::ReviewQueue(std::shared_ptr<workers::Pool> pool, QObject* parent,
                         PreviewReader readPreview)
    : QObject(parent)
    , pool_(std::move(pool))
    , readPreview_(
          readPreview
              ? std::move(readPreview)
              : [pool = pool_](
                    const fs::path&
                        photo) { return workers::readPhoto(*pool, photo, run::previewMaxPixels); })
    , writeQueue_(
          std::make_unique<SerialQueue>(QStringLiteral("Orvane.write"), QThread::NormalPriority))
    , previewQueue_(
          std::make_unique<SerialQueue>(QStringLiteral("Orvane.preview"), QThread::HighPriority))
    // Apart from the other two, so that neither the current photo's preview nor a copy ever
    // waits behind a decode ahead.
    , aheadQueue_(
          std::make_unique<SerialQueue>(QStringLiteral("Orvane.ahead"), QThread::NormalPriority)) {}

ReviewQueue::~ReviewQueue() {
    // Nobody will see these previews; writes were asked for and still happen.
    previewQueue_->dropPending();
    aheadWanted_->store(0);
    aheadQueue_->dropPending();
}

// ---- Property setters: publish on change.

void ReviewQueue::setPhotos(const QStringList& photos) {
    if (photos_ != photos) {
        photos_ = photos;
        Q_EMIT photosChanged();
    }
}

void ReviewQueue::setIndex(int index) {
    if (index_ != index) {
        index_ = index;
        Q_EMIT indexChanged();
    }
}

void ReviewQueue::setPreview(const Bitmap& preview, PreviewState state, bool anotherPhoto) {
    if (!anotherPhoto && preview_.empty() && preview.empty() && previewState_ == state) {
        return;
    }
    preview_ = preview;
    previewState_ = state;
    ++previewSerial_;
    Q_EMIT previewChanged();
}

void ReviewQueue::setPhotoSize(Size size) {
    if (!(photoSize_ == size)) {
        photoSize_ = size;
        Q_EMIT photoSizeChanged();
    }
}

void ReviewQueue::setPhotoInfo(const std::optional<PhotoInfo>& info) {
    photoInfo_ = info;
    Q_EMIT photoInfoChanged();
}

void ReviewQueue::setStatuses(const Statuses& statuses) {
    if (statuses_ != statuses) {
        statuses_ = statuses;
        Q_EMIT statusesChanged();
    }
}

void ReviewQueue::setOutcome(const QString& photo, std::optional<PhotoStatus> status,
                             const QString& problem) {
    const bool same = statuses_.contains(photo) == status.has_value() &&
                      (!status || statuses_.value(photo) == *status) &&
                      problems_.value(photo) == problem;
    if (same) {
        return;
    }
    if (status) {
        statuses_.insert(photo, *status);
    } else {
        statuses_.remove(photo);
    }
    if (problem.isEmpty()) {
        problems_.remove(photo);
    } else {
        problems_.insert(photo, problem);
    }
    Q_EMIT statusesChanged();
}

void ReviewQueue::setWrittenCount(int count) {
    if (writtenCount_ != count) {
        writtenCount_ = count;
        Q_EMIT writtenCountChanged();
    }
}

void ReviewQueue::setPendingWrites(int count) {
    if (pendingWrites_ != count) {
        pendingWrites_ = count;
        Q_EMIT pendingWritesChanged();
    }
}

void ReviewQueue::setErrorMessage(const QString& message, const QString& photo) {
    errorPhoto_ = photo;
    if (errorMessage_ != message) {
        errorMessage_ = message;
        Q_EMIT errorMessageChanged();
    }
}

void ReviewQueue::clearErrorOf(const QString& photo) {
    if (!errorMessage_.isEmpty() && errorPhoto_ == photo) {
        setErrorMessage({});
    }
}

// ---- The run

QString ReviewQueue::currentPhoto() const {
    if (index_ < 0 || index_ >= photos_.size()) {
        return {};
    }
    return photos_.at(index_);
}

QString ReviewQueue::previewProblem() const {
    return previewState_ == PreviewState::unreadable ? unreadable(currentPhoto()) : QString();
}

void ReviewQueue::begin(const QStringList& photos, const QString& outputFolder) {
    dropAhead();
    setPhotos(photos);
    outputFolder_ = outputFolder;
    problems_.clear();
    setStatuses({});
    written_.clear();
    outputs_.clear();
    ownCopies_ = std::make_shared<std::set<fs::path>>();
    setWrittenCount(0);
    setErrorMessage({});
}

void ReviewQueue::end() {
    setPhotos({});
    ++previewGeneration_;
    currentTicket_ = 0; // a decode still in flight belongs to the run being left
    dropAhead();
    setPreview({}, PreviewState::loading);
    setPhotoSize({});
    setPhotoInfo(std::nullopt);
    problems_.clear();
    setStatuses({});
}

bool ReviewQueue::load(int index) {
    if (index < 0 || index >= photos_.size()) {
        return false;
    }
    setIndex(index);
    const QString path = photos_.at(index);
    const fs::path photo = toPath(path);
    clearErrorOf(path); // the photo is in front of the user again
    ++previewGeneration_;
    std::optional<Ahead> ahead = takeAhead(path);
    const bool held = ahead && ahead->done;
    // The old preview's pixels (up to 18 MB) are handed to the worker to be freed there:
    // returning that much memory costs the main thread milliseconds.
    Bitmap shown = std::exchange(preview_, Bitmap{});
    if (!shown.empty()) {
        previewQueue_->post([shown = std::move(shown)]() mutable { shown = Bitmap{}; });
    }
    ++previewSerial_;
    if (held) {
        currentTicket_ = ++tickets_; // nothing left to read
        showReading(path, std::move(ahead->info), ahead->preview, true);
        readAhead();
        return true;
    }
    // Nothing is known of the photo until its worker reports. Published even when the state
    // stays: it is another photo.
    setPhotoInfo(std::nullopt);
    setPhotoSize({});
    previewState_ = PreviewState::loading;
    Q_EMIT previewChanged();
    // A reading ahead already running is this photo's; else it is read on the preview worker.
    currentTicket_ = ahead ? ahead->ticket : ++tickets_;
    if (!ahead) {
        previewQueue_->post(
            [queue = QPointer(this), path, photo, ticket = currentTicket_, read = readPreview_] {
                workers::PhotoReading reading = read(photo);
                postToMainThread([queue, ticket, path, reading = std::move(reading)] {
                    if (queue) {
                        queue->previewDecoded(ticket, path, reading.preview, reading.info);
                    }
                });
            });
    }
    return true;
}

void ReviewQueue::previewDecoded(int ticket, const QString& photo, std::optional<Bitmap> decoded,
                                 std::optional<PhotoInfo> info) {
    if (ticket == currentTicket_) {
        showReading(photo, std::move(info), decoded);
        readAhead(); // the current photo is done with: the next one's turn
    } else if (ahead_ && ahead_->ticket == ticket) {
        ahead_->done = true;
        ahead_->info = std::move(info);
        ahead_->preview = std::move(decoded);
    }
    // Otherwise another photo is asked for now.
}

void ReviewQueue::showReading(const QString& photo, std::optional<PhotoInfo> info,
                              const std::optional<Bitmap>& decoded, bool anotherPhoto) {
    setPhotoInfo(info);
    setPhotoSize(info ? info->pixelSize : Size{});
    // Pixels without facts are not shown: a photo on the stage always has its size.
    showPreview(photo, info ? decoded : std::nullopt, anotherPhoto);
}

void ReviewQueue::showPreview(const QString& photo, const std::optional<Bitmap>& decoded,
                              bool anotherPhoto) {
    const QString sentence = unreadable(photo);
    if (decoded) {
        setPreview(*decoded, PreviewState::shown, anotherPhoto);
        if (problems_.value(photo) == sentence) {
            setOutcome(photo, std::nullopt); // readable after all
        }
        return;
    }
    setPreview({}, PreviewState::unreadable, anotherPhoto);
    // A copy made before the photo became unreadable is still there.
    if (statuses_.value(photo, PhotoStatus::skipped) != PhotoStatus::stamped) {
        setOutcome(photo, PhotoStatus::failed, sentence);
    }
}

// ---- Decoding ahead

ReviewQueue::FileStamp ReviewQueue::stampOf(const QString& photo) {
    // A file that cannot be looked at gives the same stamp each time: its decode then failed.
    const fs::path path = toPath(photo);
    std::error_code error;
    FileStamp stamp;
    stamp.size = fs::file_size(path, error);
    stamp.modified = fs::last_write_time(path, error);
    return stamp;
}

void ReviewQueue::readAhead() {
    if (index_ + 1 >= photos_.size()) {
        return;
    }
    const QString next = photos_.at(index_ + 1);
    if (ahead_ && ahead_->photo == next) {
        return;
    }
    dropAhead();
    const int ticket = ++tickets_;
    ahead_ = Ahead{.photo = next, .ticket = ticket, .stamp = stampOf(next)};
    aheadWanted_->store(ticket);
    aheadQueue_->post(
        [queue = QPointer(this), wanted = aheadWanted_, ticket, next, read = readPreview_] {
            int queued = ticket;
            if (!wanted->compare_exchange_strong(queued, -ticket)) {
                return; // dropped, or taken back to be decoded on the preview worker
            }
            workers::PhotoReading reading = read(toPath(next));
            if (wanted->load() != -ticket) {
                return; // dropped meanwhile: its pixels are freed here, off the main thread
            }
            postToMainThread([queue, ticket, next, reading = std::move(reading)] {
                if (queue) {
                    queue->previewDecoded(ticket, next, reading.preview, reading.info);
                }
            });
        });
}

std::optional<ReviewQueue::Ahead> ReviewQueue::takeAhead(const QString& photo) {
    if (!ahead_ || ahead_->photo != photo || !(ahead_->stamp == stampOf(photo))) {
        dropAhead();
        return std::nullopt;
    }
    std::optional<Ahead> taken = std::exchange(ahead_, std::nullopt);
    if (taken->done) {
        return taken;
    }
    // Still queued, perhaps behind a decode ahead of a photo left behind: taken back, and
    // decoded on the preview worker instead. Once started, it is left to finish.
    int queued = taken->ticket;
    if (aheadWanted_->compare_exchange_strong(queued, 0)) {
        return std::nullopt;
    }
    return taken;
}

void ReviewQueue::dropAhead() {
    aheadWanted_->store(0);
    aheadQueue_->dropPending();
    if (ahead_ && ahead_->preview && !ahead_->preview->empty()) {
        previewQueue_->post(
            [dropped = std::move(*ahead_->preview)]() mutable { dropped = Bitmap{}; });
    }
    ahead_.reset();
}

// ---- Copies

fs::path ReviewQueue::candidate(const QString& photo, const run::Naming& naming) const {
    qsizetype position = photos_.indexOf(photo);
    if (position < 0) {
        position = index_;
    }
    std::optional<std::string> taken;
    if (position == index_) {
        taken = photoInfo_ ? photoInfo_->taken : std::nullopt;
    } else if (const auto info = workers::readPhoto(*pool_, toPath(photo), 0).info) {
        taken = info->taken;
    }
    return run::candidateName(naming, toPath(photo), position, photos_.size(), taken);
}

QString ReviewQueue::outputPath(const QString& photo, const run::Naming& naming) const {
    if (const auto known = outputs_.constFind(photo); known != outputs_.constEnd()) {
        return *known;
    }
    QSet<QString> assigned;
    for (const QString& output : std::as_const(outputs_)) {
        assigned.insert(output);
    }
    return toQString(run::outputName(naming, candidate(photo, naming), [&](const fs::path& path) {
        return assigned.contains(toQString(path));
    }));
}

CopyOrder ReviewQueue::copyOrder(const QString& photo, const run::Naming& naming,
                                 const Placement& placement, JpegCopies jpegCopies) const {
    const QString output = outputPath(photo, naming);
    // Under keepBoth a file that another program puts at the chosen name meanwhile is kept too:
    // the copy then takes the next name free on disk and among the run's other copies.
    auto given = std::make_shared<std::set<fs::path>>();
    for (const QString& assigned : std::as_const(outputs_)) {
        given->insert(toPath(assigned));
    }
    given->insert(toPath(output));
    return {
        .photo = toPath(photo),
        .output = toPath(output),
        .placement = placement,
        .jpegCopies = jpegCopies,
        .clash = naming.clash,
        .candidate = candidate(photo, naming),
        .givenInRun = std::move(given),
    };
}

void ReviewQueue::write(CopyOrder order, std::shared_ptr<const workers::SharedMark> mark) {
    const QString photo = toQString(order.photo);
    outputs_.insert(photo, toQString(order.output));
    ++writing_[photo];
    setPendingWrites(pendingWrites_ + 1);

    writeQueue_->post([queue = QPointer(this), photo, order = std::move(order),
                       mark = std::move(mark), pool = pool_, ownCopies = ownCopies_]() mutable {
        // A copy this run wrote itself is simply replaced.
        if (ownCopies->contains(order.output)) {
            order.clash = ClashPolicy::overwrite;
        }
        const run::CopyOutcome outcome = workers::writeCopy(*pool, order, *mark);
        if (outcome.failure.empty()) {
            ownCopies->insert(outcome.written);
        }
        postToMainThread([queue, photo, failure = QString::fromStdString(outcome.failure),
                          written = toQString(outcome.written)] {
            if (queue) {
                queue->writeFinished(photo, failure, written);
            }
        });
    });
}

void ReviewQueue::writeFinished(const QString& photo, const QString& failure,
                                const QString& written) {
    if (--writing_[photo] <= 0) {
        writing_.remove(photo);
    }
    setPendingWrites(pendingWrites_ - 1);
    if (!failure.isEmpty()) {
        setErrorMessage(toQString(toPath(photo).filename()) + QStringLiteral(": ") + failure,
                        photo);
        setOutcome(photo, PhotoStatus::failed, failure);
        return;
    }
    clearErrorOf(photo);
    outputs_.insert(photo, written);
    written_.insert(photo);
    setWrittenCount(static_cast<int>(written_.size()));
    setOutcome(photo, PhotoStatus::stamped);
}

void ReviewQueue::markSkipped(const QString& photo) {
    if (!photo.isEmpty() && !statuses_.contains(photo)) {
        setOutcome(photo, PhotoStatus::skipped);
    }
}

void ReviewQueue::waitUntilIdle() {
    do {
        previewQueue_->waitUntilIdle();
        aheadQueue_->waitUntilIdle();
        writeQueue_->waitUntilIdle();
        QCoreApplication::sendPostedEvents();
    } while (ahead_ && !ahead_->done && QCoreApplication::instance() != nullptr);
}

} // namespace orvane
