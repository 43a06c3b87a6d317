/*
 * Starts pools of worker processes and runs tasks through Pool::run, checking each Outcome's
 * ending, status, payload and returned descriptors. Most tests use the test build of the worker,
 * whose trial tasks abort, crash, loop, sleep, garble their answer or try to open files they were
 * not handed. pool.started() counts the worker processes launched so far, and comparing it shows
 * whether a worker was replaced or kept. Files reach a worker only as descriptors passed in run's
 * third argument.
 */
#include "workers/Pool.h"
#include "TrialTasks.h"
#include "support/TempDir.h"
#include "workers/SharedMemory.h"
#include "workers/Worker.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

namespace orvane::workers {
namespace {

using Ending = Outcome::Ending;
using namespace std::chrono_literals;

// One worker with a 256 MiB address space (256 << 20 bytes) and one CPU second per task, so
// runaway allocation and looping end quickly.
PoolOptions trialOptions() {
    PoolOptions options;
    options.program = ORVANE_TRIAL_WORKER_PROGRAM;
    options.workers = 1;
    options.addressSpace = std::uint64_t(256) << 20;
    options.taskCpuSeconds = 1;
    return options;
}

std::string text(const std::vector<std::byte>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::span<const std::byte> bytes(const std::string& text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

// Reads a file handed to the worker, as every real task will, and checks what came back.
void expectReadsHanded(Pool& pool, const std::filesystem::path& file, const std::string& want) {
    UniqueFd fd(open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    // fd keeps ownership of the descriptor and closes it when this function returns.
    const int handed[] = {fd.get()};
    const Outcome outcome = pool.run(trial::ReadHanded, {}, handed);
    ASSERT_TRUE(outcome.done());
    EXPECT_EQ(text(outcome.payload), want);
}

TEST(WorkerPool, TheInstalledWorkerIsContainedAndKnowsNoTrialTask) {
    PoolOptions options;
    options.program = ORVANE_WORKER_PROGRAM;
    options.workers = 1;
    Pool pool(options);

    const Outcome probe = pool.run(std::uint32_t(Kind::Probe));
    ASSERT_TRUE(probe.done());
    Containment containment;
    ASSERT_TRUE(parseProbe(probe.payload, containment));
    EXPECT_TRUE(containment.limits);
    EXPECT_TRUE(containment.seccomp);
    // Asks the kernel for its highest Landlock ABI. Where Landlock is absent the call returns a
    // negative value, and the worker is then expected to report 0.
    const long kernelAbi =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    EXPECT_EQ(containment.landlockAbi, kernelAbi > 0 ? std::uint32_t(kernelAbi) : 0u);
    std::cout << "Landlock ABI " << containment.landlockAbi << ", seccomp "
              << (containment.seccomp ? "on" : "off") << "\n";

    // The installed worker knows no trial kind, so it answers UnknownKind instead of aborting.
    // started() staying at 1 shows it was kept.
    const Outcome trial = pool.run(trial::Abort);
    EXPECT_EQ(trial.ending, Ending::Answered);
    EXPECT_EQ(trial.status, Status::UnknownKind);
    EXPECT_EQ(pool.started(), 1u);
}

// Each way a worker can go wrong costs only its task: the worker is replaced, and the next
// task runs on the new one.
TEST(WorkerPool, ReplacesAWorkerThatGoesWrongAndRunsTheNextTask) {
    struct Case {
        const char* what;
        std::uint32_t kind;
        Ending ending;
        Status status;
        std::optional<std::chrono::milliseconds> deadline;
    };
    // Only the sleeping task gets a deadline, since it uses no CPU time. The looping one is
    // expected to die under the one-second CPU limit, and the allocating one to answer OutOfMemory
    // within its address space.
    const Case cases[] = {
        {"abort", trial::Abort, Ending::Died, Status::Failed, {}},
        {"segmentation fault", trial::Segfault, Ending::Died, Status::Failed, {}},
#ifndef ORVANE_WORKERS_UNLIMITED_ADDRESS_SPACE
        // Without a limit to meet, it would take the machine's memory.
        {"allocation without end",
         trial::AllocateWithoutEnd,
         Ending::Answered,
         Status::OutOfMemory,
         {}},
#endif
        {"endless loop", trial::LoopForever, Ending::Died, Status::Failed, {}},
        {"endless sleep", trial::SleepForever, Ending::TimedOut, Status::Failed, 200ms},
        {"answer out of turn", trial::Garble, Ending::Malformed, Status::Failed, {}},
    };
    test::TempDir dir;
    const auto file = dir.write("handed.txt", "handed bytes");
    Pool pool(trialOptions());
    // The pool has started its worker on construction, before any task runs.
    unsigned started = pool.started();
    ASSERT_EQ(started, 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = pool.run(c.kind, {}, {}, c.deadline);
        EXPECT_EQ(outcome.ending, c.ending);
        EXPECT_EQ(outcome.status, c.status);
        // Each failure costs exactly one new worker, and the read that follows runs on it without
        // starting another.
        EXPECT_EQ(pool.started(), ++started);
        expectReadsHanded(pool, file, "handed bytes");
        EXPECT_EQ(pool.started(), started);
    }
}

TEST(WorkerPool, AWorkerOpensNoFileItWasNotHanded) {
    test::TempDir dir;
    const auto file = dir.write("secret.txt", "not for the worker");
    Pool pool(trialOptions());

    // The path goes in the payload as plain bytes with no descriptor, so the worker must open it
    // itself.
    const Outcome outcome = pool.run(trial::OpenPath, bytes(file.string()));
    EXPECT_EQ(outcome.ending, Ending::Answered);
    EXPECT_EQ(outcome.status, Status::Failed);
    std::uint32_t error = 0;
    // The trial answers with errno as a u32 at offset 0, and either refusal code is accepted.
    ASSERT_TRUE(getU32(outcome.payload, 0, error));
    EXPECT_TRUE(error == EPERM || error == EACCES) << std::strerror(int(error));
    // A refusal is a clean failure: the same worker goes on with the file handed to it.
    expectReadsHanded(pool, file, "not for the worker");
    EXPECT_EQ(pool.started(), 1u);
}

// A worker that ends between tasks never saw the next one: it goes to a new worker.
TEST(WorkerPool, ResendsATaskWhenItsWorkerEndedWhileIdle) {
    test::TempDir dir;
    const auto file = dir.write("handed.txt", "still served");
    Pool pool(trialOptions());
    const Outcome own = pool.run(trial::OwnId);
    std::uint32_t pid = 0;
    ASSERT_TRUE(own.done() && getU32(own.payload, 0, pid));
    ASSERT_EQ(kill(pid_t(pid), SIGKILL), 0);
    // Waits until it has ended, leaving the pool to collect it.
    siginfo_t ended{};
    // WNOWAIT waits for the exit without reaping it. The pool's next run then meets a worker that
    // is surely dead, and the pool can still collect it.
    ASSERT_EQ(waitid(P_PID, pid, &ended, WEXITED | WNOWAIT), 0);

    expectReadsHanded(pool, file, "still served");
    // Two starts mean the read was resent to a replacement and completed, rather than failing with
    // the dead worker.
    EXPECT_EQ(pool.started(), 2u);
}

TEST(WorkerPool, PixelsComeBackInSharedMemory) {
    Pool pool(trialOptions());
    std::vector<std::byte> size;
    putU32(size, 300);
    putU32(size, 200);
    const Outcome outcome = pool.run(trial::Gradient, size);
    ASSERT_TRUE(outcome.done());
    ASSERT_EQ(outcome.descriptors.size(), 1u);
    const auto pixels = mapSharedPixels(outcome.descriptors[0].get(), 300, 200, 3);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->row(0)[0], 0);
    // The trial fills byte x of row y with x + y. The last byte of the last row is x 899 (300 × 3
    // − 1) and y 199, so 1098, stored as 74.
    EXPECT_EQ(pixels->row(199)[899], std::uint8_t(899 + 199));
}

TEST(WorkerPool, TellsWhenNoWorkerCanStart) {
    PoolOptions options = trialOptions();
    options.program = "/nonexistent/orvane-worker";
    Pool pool(options);
    // A program that cannot be run gives NoWorker, and nothing counts as started.
    EXPECT_EQ(pool.run(std::uint32_t(Kind::Probe)).ending, Ending::NoWorker);
    EXPECT_EQ(pool.started(), 0u);
}

} // namespace
} // namespace orvane::workers
