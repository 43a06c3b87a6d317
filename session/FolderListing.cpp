#include "session/FolderListing.h"

#include "engine/photo/PhotoReader.h"
#include "session/Paths.h"
#include "workers/Work.h"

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

FolderListing::FolderListing(std::shared_ptr<workers::Pool> pool)
    : pool_(std::move(pool)) {}
FolderListing::~FolderListing() = default;

FolderListing::Summary FolderListing::summary(const QString& folder) {
    if (folder.isEmpty()) {
        return {};
    }
    const fs::path path = paths::toPath(folder);
    std::error_code error;
    const auto modified = fs::last_write_time(path, error);
    if (!error && kept_ && kept_->folder == folder && kept_->modified == modified) {
        std::error_code firstError;
        const auto firstModified = kept_->summary.first.empty()
                                       ? fs::file_time_type{}
                                       : fs::last_write_time(kept_->summary.first, firstError);
        if (!firstError && firstModified == kept_->firstModified) {
            return kept_->summary;
        }
    }
    Summary summary;
    const auto photos = photo::photos(path);
    summary.count = static_cast<int>(photos.size());
    if (!photos.empty()) {
        summary.first = photos.front();
        if (const auto info = workers::readPhoto(*pool_, summary.first, 0).info) {
            summary.firstTaken = info->taken;
        }
    }
    std::error_code firstError;
    const auto firstModified = summary.first.empty()
                                   ? fs::file_time_type{}
                                   : fs::last_write_time(summary.first, firstError);
    const auto now = fs::file_time_type::clock::now();
    const bool settled = !error && !firstError && now - modified > settleTime &&
                         (summary.first.empty() || now - firstModified > settleTime);
    kept_ =
        settled ? std::make_unique<Kept>(Kept{folder, modified, firstModified, summary}) : nullptr;
    return summary;
}

} // namespace orvane
