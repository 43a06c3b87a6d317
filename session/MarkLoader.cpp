#include "session/MarkLoader.h"

#include "session/SerialQueue.h"

#include <cstdint>
#include <mutex>
#include <system_error>
#include <utility>

namespace orvane {

namespace fs = std::filesystem;

namespace {

// What tells a rewritten file from the one that was read: its size and time of change.
struct Identity {
    std::uintmax_t size = 0;
    fs::file_time_type changed{};
    friend bool operator==(const Identity&, const Identity&) = default;
};

std::optional<Identity> identityOf(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error) {
        return std::nullopt;
    }
    const auto changed = fs::last_write_time(file, error);
    if (error) {
        return std::nullopt;
    }
    return Identity{size, changed};
}

// The mark of a file, or the sentence why there is none.
MarkLoader::Mark load(workers::Pool& pool, const fs::path& file, std::string& problem) {
    workers::MarkReading read = workers::readMark(pool, file);
    problem = std::move(read.problem);
    return std::move(read.mark);
}

} // namespace

struct MarkLoader::Shared {
    std::mutex mutex;
    fs::path file; // the one asked for last
    std::optional<Identity> identity;
    Mark mark;
    std::string problem;
};

MarkLoader::MarkLoader(std::shared_ptr<workers::Pool> pool)
    : pool_(std::move(pool))
    , shared_(std::make_shared<Shared>())
    , worker_(std::make_unique<SerialQueue>(QStringLiteral("Mark"), QThread::LowPriority)) {}

MarkLoader::~MarkLoader() = default;

void MarkLoader::prepare(const fs::path& file) {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->file = file;
        shared_->identity.reset();
        shared_->mark.reset();
        shared_->problem.clear();
    }
    worker_->dropPending();
    if (file.empty()) {
        return;
    }
    worker_->post([shared = shared_, pool = pool_, file] {
        // Read before the load, so that a change during it is seen as a change.
        const std::optional<Identity> identity = identityOf(file);
        std::string problem;
        Mark mark = load(*pool, file, problem);
        const std::lock_guard lock(shared->mutex);
        if (shared->file == file) {
            shared->identity = identity;
            shared->mark = std::move(mark);
            shared->problem = std::move(problem);
        }
    });
}

MarkLoader::Mark MarkLoader::mark(const fs::path& file, std::string& problem) {
    worker_->waitUntilIdle();
    {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->file == file && shared_->identity && shared_->identity == identityOf(file)) {
            problem = shared_->problem;
            return shared_->mark;
        }
    }
    const std::optional<Identity> identity = identityOf(file);
    Mark mark = load(*pool_, file, problem);
    const std::lock_guard lock(shared_->mutex);
    if (shared_->file == file) {
        // Kept for the next run, which may share it: its bytes are sealed and only ever read.
        shared_->identity = identity;
        shared_->mark = mark;
        shared_->problem = problem;
    }
    return mark;
}

} // namespace orvane
