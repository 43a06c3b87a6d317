#include "workers/Pool.h"

#include "workers/Worker.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <string>

extern char** environ;

namespace orvane::workers {

Pool::Pool(PoolOptions options)
    : options_(std::move(options))
    , workers_(options_.workers) {
    for (Worker& worker : workers_) {
        start(worker);
    }
}

Pool::~Pool() {
    // Workers keep nothing worth finishing; ending them is quicker than asking.
    for (Worker& worker : workers_) {
        end(worker);
    }
}

unsigned Pool::started() const {
    std::lock_guard lock(mutex_);
    return started_;
}

bool Pool::start(Worker& worker) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        return false;
    }
    UniqueFd ours(pair[0]);
    UniqueFd theirs(pair[1]);

    const std::string program = options_.program.string();
    const std::string space = std::to_string(options_.addressSpace);
    const std::string cpu = std::to_string(options_.taskCpuSeconds);
    const std::string landlock = options_.landlock ? "1" : "0";
    char* const argv[] = {
        const_cast<char*>(program.c_str()),  const_cast<char*>(addressSpaceOption),
        const_cast<char*>(space.c_str()),    const_cast<char*>(taskCpuOption),
        const_cast<char*>(cpu.c_str()),      const_cast<char*>(landlockOption),
        const_cast<char*>(landlock.c_str()), nullptr};
    // The limits end the worker by signals, so none of them may come in blocked or ignored from
    // the thread that starts it.
    sigset_t none;
    sigset_t limits;
    sigemptyset(&none);
    sigemptyset(&limits);
    for (const int signal : {SIGXCPU, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        sigaddset(&limits, signal);
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return false;
    }
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    pid_t pid = -1;
    const bool spawned =
        posix_spawn_file_actions_adddup2(&actions, theirs.get(), workerSocket) == 0 &&
#ifndef ORVANE_WORKERS_KEEP_STDERR
        // What a library prints as it fails (a panic's message) is not the program's to show:
        // the program says what failed in its own sentence.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0 &&
#endif
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) ==
            0 &&
        posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
        posix_spawnattr_setsigdefault(&attributes, &limits) == 0 &&
        posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned) {
        return false;
    }
    worker.pid = pid;
    worker.socket = std::move(ours);
    std::lock_guard lock(mutex_);
    ++started_;
    return true;
}

void Pool::end(Worker& worker) {
    // Killed before its socket closes, so that it never takes the close for a normal end and
    // runs its exit handlers, which its filter would refuse half-way.
    if (worker.pid > 0) {
        kill(worker.pid, SIGKILL);
        while (waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    worker.pid = -1;
    worker.socket.reset();
}

Outcome Pool::run(std::uint32_t kind, std::span<const std::byte> payload,
                  std::span<const int> descriptors,
                  std::optional<std::chrono::milliseconds> deadline) {
    Worker* worker = nullptr;
    {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [this, &worker] {
            for (Worker& candidate : workers_) {
                if (!candidate.busy) {
                    worker = &candidate;
                    return true;
                }
            }
            return false;
        });
        worker->busy = true;
    }
    Outcome outcome =
        exchange(*worker, kind, payload, descriptors, deadline.value_or(options_.taskDeadline));
    {
        std::lock_guard lock(mutex_);
        worker->busy = false;
    }
    freed_.notify_one();
    return outcome;
}

Outcome Pool::exchange(Worker& worker, std::uint32_t kind, std::span<const std::byte> payload,
                       std::span<const int> descriptors, std::chrono::milliseconds deadline) {
    Outcome outcome;
    // A worker that went while idle never saw this task: it is replaced and the task sent once
    // more. One that goes after taking the task is the task's failure.
    bool sent = false;
    for (int attempt = 0; attempt < 2 && !sent; ++attempt) {
        if (worker.pid < 0 && !start(worker)) {
            return outcome;
        }
        sent = send(worker.socket.get(), kind, payload, descriptors);
        if (!sent) {
            end(worker);
        }
    }
    if (!sent) {
        return outcome;
    }

    const auto until = std::chrono::steady_clock::now() + deadline;
    outcome.ending = Outcome::Ending::TimedOut;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd ready{worker.socket.get(), POLLIN, 0};
        const int polled = poll(&ready, 1, int(std::min<long long>(left.count(), 1 << 30)));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            break;
        }
        Message answer;
        const Received received = receive(worker.socket.get(), answer);
        if (received == Received::Ok && answer.code <= lastStatus) {
            outcome.ending = Outcome::Ending::Answered;
            outcome.status = Status(answer.code);
            outcome.payload = std::move(answer.payload);
            outcome.descriptors = std::move(answer.descriptors);
        } else {
            outcome.ending =
                received == Received::Closed ? Outcome::Ending::Died : Outcome::Ending::Malformed;
        }
        break;
    }
    // Only a worker that answered well and is in a known state serves another task.
    if (outcome.ending != Outcome::Ending::Answered || outcome.status == Status::OutOfMemory) {
        end(worker);
        start(worker);
    }
    return outcome;
}

} // namespace orvane::workers
