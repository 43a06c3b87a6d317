/*
 * Summarises a folder: how many photos it holds, which photo comes first, and the day that first
 * photo was taken. The summary is kept in Kept and reused while the write times of both the folder
 * and the first photo are unchanged and older than settleTime. Reading the day is slow, so takenOf
 * posts the read to a low-priority serial queue and returns nothing at first. When the read lands,
 * taken stores the day in dated_ and emits firstTakenRead, so the next summary call includes it.
 * Pending reads are dropped for newer ones, and answers for an earlier first photo are ignored.
 */
#include "session/FolderListing.h"

#include "engine/photo/PhotoReader.h"
#include "session/Paths.h"
#include "session/SerialQueue.h"
#include "workers/Work.h"

#include <QCoreApplication>
#include <QPointer>
#include <utility>

namespace orvane {

namespace fs = std::filesystem;

namespace {
// File times are coarse: a folder changed within the last moments may change again without
// its time moving, so only a folder left alone this long has its listing kept.
constexpr auto settleTime = std::chrono::seconds(2);
} // namespace

struct FolderListing::Kept {
    QString folder;
    fs::file_time_type modified;
    // The first photo's own time: its date can be rewritten in place, which leaves the
    // folder's time alone.
    fs::file_time_type firstModified;
    Summary summary;
};

FolderListing::FolderListing(std::shared_ptr<workers::Pool> pool, QObject* parent)
    : QObject(parent)
    , pool_(std::move(pool))
    , reader_(
          std::make_unique<SerialQueue>(QStringLiteral("Orvane.listing"), QThread::LowPriority)) {}

FolderListing::~FolderListing() {
    // Dropping pending reads keeps queued jobs from starting after this object is gone; a job
    // already running reports through a QPointer, which is null by then.
    reader_->dropPending();
}

std::optional<std::string> FolderListing::takenOf(const fs::path& first,
                                                  fs::file_time_type modified) {
    if (first.empty()) {
        return std::nullopt;
    }
    // The stored day, which may be nullopt when the photo has no date, is returned only for the
    // same path and write time; a photo rewritten in place gets a new time and is read again.
    if (dated_ && dated_->photo == first && dated_->modified == modified) {
        return dated_->taken;
    }
    // The request is recorded before the job is posted, so taken can match the answer against it.
    dated_ = Dated{.photo = first, .modified = modified};
    reader_->dropPending(); // only the newest first photo is wanted
    reader_->post([listing = QPointer(this), pool = pool_, first, modified] {
        std::optional<std::string> day;
        if (const auto info = workers::readPhoto(*pool, first, 0).info) {
            day = info->taken;
        }
        // The answer is queued onto the application object's thread, where the QPointer check
        // discards it if the listing has been destroyed.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [listing, first, modified, day = std::move(day)] {
                if (listing) {
                    listing->taken(first, modified, day);
                }
            },
            Qt::QueuedConnection);
    });
    // The caller learns the day through firstTakenRead and then asks again.
    return std::nullopt;
}

void FolderListing::taken(const fs::path& photo, fs::file_time_type modified,
                          std::optional<std::string> day) {
    if (!dated_ || dated_->photo != photo || dated_->modified != modified) {
        return; // another first photo is asked about now
    }
    dated_->taken = std::move(day);
    Q_EMIT firstTakenRead();
}

FolderListing::Summary FolderListing::summary(const QString& folder) {
    if (folder.isEmpty()) {
        return {};
    }
    const fs::path path = paths::toPath(folder);
    std::error_code error;
    const auto modified = fs::last_write_time(path, error);
    // The kept summary is reused only for the same folder, read without error, at the same write
    // time.
    if (!error && kept_ && kept_->folder == folder && kept_->modified == modified) {
        std::error_code firstError;
        // With no first photo, the default time is compared with the default time that was kept.
        const auto firstModified = kept_->summary.first.empty()
                                       ? fs::file_time_type{}
                                       : fs::last_write_time(kept_->summary.first, firstError);
        if (!firstError && firstModified == kept_->firstModified) {
            Summary kept = kept_->summary;
            // The day is not part of Kept; it is asked of takenOf each time, so a read that
            // finished since then shows up.
            kept.firstTaken = takenOf(kept.first, firstModified);
            return kept;
        }
    }
    Summary summary;
    const auto photos = photo::photos(path);
    summary.count = static_cast<int>(photos.size());
    if (!photos.empty()) {
        summary.first = photos.front();
    }
    std::error_code firstError;
    const auto firstModified = summary.first.empty()
                                   ? fs::file_time_type{}
                                   : fs::last_write_time(summary.first, firstError);
    summary.firstTaken = takenOf(summary.first, firstModified);
    const auto now = fs::file_time_type::clock::now();
    // Any error, or a folder or first photo written within settleTime (e.g. one second ago),
    // prevents keeping, so the next call lists the folder again.
    const bool settled = !error && !firstError && now - modified > settleTime &&
                         (summary.first.empty() || now - firstModified > settleTime);
    // An unsettled result clears the kept entry instead of leaving the older one in place.
    kept_ =
        settled ? std::make_unique<Kept>(Kept{folder, modified, firstModified, summary}) : nullptr;
    return summary;
}

} // namespace orvane
