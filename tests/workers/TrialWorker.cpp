#include "TrialTasks.h"
#include "workers/Payload.h"
#include "workers/Requests.h"
#include "workers/SharedMemory.h"
#include "workers/Tasks.h"
#include "workers/Worker.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

// The worker with the trial tasks besides its own, built for the tests only. Its own tasks
// misbehave too when the file they are given is named for a trial ("trial-abort.jpg"), so the
// app's session and the batch tool can be shown to survive each way a worker fails.
namespace {

using namespace orvane::workers;

Answer readAll(int fd) {
    Answer answer;
    std::byte chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0) {
            answer.status = Status::Failed;
            answer.payload.clear();
            putU32(answer.payload, std::uint32_t(errno));
            return answer;
        }
        if (got == 0 || answer.payload.size() + std::size_t(got) > maxPayload) {
            return answer;
        }
        answer.payload.insert(answer.payload.end(), chunk, chunk + got);
    }
}

[[noreturn]] void segfault() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
    std::abort();
}

[[noreturn]] void allocateWithoutEnd() {
    std::vector<std::unique_ptr<char[]>> held;
    for (;;) {
        held.emplace_back(new char[16 << 20]);
        std::memset(held.back().get(), 1, 16 << 20);
    }
}

[[noreturn]] void loopForever() {
    // An atomic counter, so the compiler keeps the loop.
    std::atomic<unsigned long> turns = 0;
    for (;;) {
        turns.fetch_add(1, std::memory_order_relaxed);
    }
}

[[noreturn]] void sleepForever() {
    for (;;) {
        timespec hour{3600, 0};
        nanosleep(&hour, nullptr);
    }
}

// A real task that first misbehaves as the trial its file is named for, if any. "trial-open"
// tries to open the file by its name, which it was not handed, and fails the task if it cannot,
// so a copy written for it would show the worker could.
Task misbehaving(Task task) {
    return [task](Message& request, const Containment& containment) -> Answer {
        std::string name;
        PayloadReader(request.payload).text(name, maxPathBytes);
        const std::string stem = std::filesystem::path(name).stem().string();
        if (stem == "trial-abort") {
            std::abort();
        } else if (stem == "trial-segfault") {
            segfault();
        } else if (stem == "trial-allocate") {
            allocateWithoutEnd();
        } else if (stem == "trial-loop") {
            loopForever();
        } else if (stem == "trial-sleep") {
            sleepForever();
        } else if (stem == "trial-open") {
            const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                return {Status::Failed, encode(CopyFailure::cannotRead), {}};
            }
            close(fd);
        }
        return task(request, containment);
    };
}

Tasks trialTasks() {
    Tasks tasks;
    for (auto& [kind, task] : photoTasks()) {
        tasks[kind] = misbehaving(task);
    }
    tasks[trial::Abort] = [](Message&, const Containment&) -> Answer { std::abort(); };
    tasks[trial::Segfault] = [](Message&, const Containment&) -> Answer { segfault(); };
    tasks[trial::AllocateWithoutEnd] = [](Message&, const Containment&) -> Answer {
        allocateWithoutEnd();
    };
    tasks[trial::LoopForever] = [](Message&, const Containment&) -> Answer { loopForever(); };
    tasks[trial::SleepForever] = [](Message&, const Containment&) -> Answer { sleepForever(); };
    tasks[trial::OpenPath] = [](Message& request, const Containment&) -> Answer {
        const std::string path(reinterpret_cast<const char*>(request.payload.data()),
                               request.payload.size());
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            Answer answer{Status::Failed, {}, {}};
            putU32(answer.payload, std::uint32_t(errno));
            return answer;
        }
        Answer answer = readAll(fd);
        close(fd);
        return answer;
    };
    tasks[trial::ReadHanded] = [](Message& request, const Containment&) -> Answer {
        if (request.descriptors.empty()) {
            return {Status::Failed, {}, {}};
        }
        return readAll(request.descriptors.front().get());
    };
    tasks[trial::Garble] = [](Message&, const Containment&) -> Answer {
        send(workerSocket, 99, {}, {});
        return {};
    };
    tasks[trial::OwnId] = [](Message&, const Containment&) -> Answer {
        Answer answer;
        putU32(answer.payload, std::uint32_t(getpid()));
        return answer;
    };
    tasks[trial::Gradient] = [](Message& request, const Containment&) -> Answer {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        if (!getU32(request.payload, 0, width) || !getU32(request.payload, 4, height) ||
            width > 4096 || height > 4096) {
            return {Status::Failed, {}, {}};
        }
        auto bitmap = orvane::Bitmap::allocate(int(width), int(height), 3);
        for (int y = 0; y < bitmap.height; ++y) {
            for (int x = 0; x < bitmap.width * 3; ++x) {
                bitmap.row(y)[x] = std::uint8_t(x + y);
            }
        }
        Answer answer;
        answer.descriptors.push_back(sharePixels(bitmap));
        if (!answer.descriptors.back()) {
            return {Status::Failed, {}, {}};
        }
        putU32(answer.payload, width);
        putU32(answer.payload, height);
        return answer;
    };
    return tasks;
}

} // namespace

// Whoever starts it, the trial worker holds itself to small limits, so that a trial that
// allocates or loops without end stops within a second or two wherever it is run.
constexpr std::uint64_t trialAddressSpace = std::uint64_t(1) << 30;
constexpr unsigned trialTaskCpu = 1;

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == addressSpaceOption) {
            arguments[i + 1] = std::to_string(
                std::min<std::uint64_t>(std::stoull(arguments[i + 1]), trialAddressSpace));
        } else if (arguments[i] == taskCpuOption) {
            arguments[i + 1] = std::to_string(trialTaskCpu);
        }
    }
    std::vector<char*> capped;
    for (auto& argument : arguments) {
        capped.push_back(argument.data());
    }
    capped.push_back(nullptr);
    return workerMain(argc, capped.data(), trialTasks(), prepareForTasks);
}
