#include "session/MarkLoader.h"

#include "engine/mark/Mark.h"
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

// Both marks of a file, or the sentence why there are none.
std::optional<MarkLoader::Marks> load(const fs::path& file, std::string& problem) {
    run::LoadedMark loaded = run::loadMark(file);
    if (!loaded.mark) {
        problem = std::move(loaded.problem);
        return std::nullopt;
    }
    try {
        std::shared_ptr<Mark> writer = loaded.mark->twin();
        return MarkLoader::Marks{std::move(loaded.mark), std::move(writer)};
    } catch (const std::exception& error) {
        problem = error.what();
        return std::nullopt;
    }
}

} // namespace

struct MarkLoader::Shared {
    std::mutex mutex;
    fs::path file; // the one asked for last
    std::optional<Identity> identity;
    std::optional<Marks> marks;
    std::string problem;
};

MarkLoader::MarkLoader()
    : shared_(std::make_shared<Shared>())
    , worker_(std::make_unique<SerialQueue>(QStringLiteral("Mark"), QThread::LowPriority)) {}

MarkLoader::~MarkLoader() = default;

void MarkLoader::prepare(const fs::path& file) {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->file = file;
        shared_->identity.reset();
        shared_->marks.reset();
        shared_->problem.clear();
    }
    worker_->dropPending();
    if (file.empty()) {
        return;
    }
    worker_->post([shared = shared_, file] {
        // Read before the load, so that a change during it is seen as a change.
        const std::optional<Identity> identity = identityOf(file);
        std::string problem;
        std::optional<Marks> marks = load(file, problem);
        const std::lock_guard lock(shared->mutex);
        if (shared->file == file) {
            shared->identity = identity;
            shared->marks = std::move(marks);
            shared->problem = std::move(problem);
        }
    });
}

std::optional<MarkLoader::Marks> MarkLoader::marks(const fs::path& file, std::string& problem) {
    worker_->waitUntilIdle();
    std::optional<Marks> marks;
    bool prepared = false;
    {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->file == file && shared_->identity && shared_->identity == identityOf(file)) {
            prepared = true;
            problem = shared_->problem;
            marks = std::move(shared_->marks);
        }
    }
    if (!prepared) {
        marks = load(file, problem);
    }
    // Each run draws with marks of its own, so a writer still finishing the last run never
    // shares one: the next run's are loaded now, in the background.
    prepare(file);
    return marks;
}

} // namespace orvane
