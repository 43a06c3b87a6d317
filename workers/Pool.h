#pragma once

#include "workers/Protocol.h"

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

// Worker processes started once and reused: each task goes to a free worker, and a worker that
// dies, overruns its deadline or answers out of turn is ended and replaced before the next task.
namespace orvane::workers {

struct PoolOptions {
    std::filesystem::path program;
    // How many run at once; at least one.
    unsigned workers = 2;
    std::uint64_t addressSpace = std::uint64_t(4) << 30;
    unsigned taskCpuSeconds = 30;
    // Whether the workers use Landlock where the kernel offers it; off only to test the case
    // of a kernel without it.
    bool landlock = true;
    // How long the program waits for one answer before it ends the worker; stands behind the
    // worker's own processor limit, which a blocked or taken-over worker would not reach.
    std::chrono::milliseconds taskDeadline{60'000};
};

struct Outcome {
    enum class Ending {
        // The worker answered; status says how the task went.
        Answered,
        // The worker ended before it answered: a crash, or one of its limits.
        Died,
        // It did not answer in time and was ended.
        TimedOut,
        // It answered something that is not a well-formed answer, and was ended.
        Malformed,
        // No worker could be started.
        NoWorker,
    };
    Ending ending = Ending::NoWorker;
    Status status = Status::Failed;
    std::vector<std::byte> payload;
    std::vector<UniqueFd> descriptors;

    bool done() const { return ending == Ending::Answered && status == Status::Done; }
};

class Pool {
public:
    explicit Pool(PoolOptions options);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Runs one task on a free worker, waiting for one if all are busy. The descriptors are
    // borrowed: the worker gets its own copies. A deadline given here replaces the pool's for
    // this task. Safe to call from several threads.
    Outcome run(std::uint32_t kind, std::span<const std::byte> payload = {},
                std::span<const int> descriptors = {},
                std::optional<std::chrono::milliseconds> deadline = std::nullopt);

    // How many workers have been started in all, replacements included.
    unsigned started() const;

private:
    struct Worker {
        pid_t pid = -1;
        UniqueFd socket;
        bool busy = false;
    };

    bool start(Worker& worker);
    void end(Worker& worker);
    Outcome exchange(Worker& worker, std::uint32_t kind, std::span<const std::byte> payload,
                     std::span<const int> descriptors, std::chrono::milliseconds deadline);

    PoolOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<Worker> workers_;
    unsigned started_ = 0;
};

} // namespace orvane::workers
