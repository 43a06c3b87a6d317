#include "TrialTasks.h"
#include "workers/SharedPixels.h"
#include "workers/Worker.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

// The worker with the trial tasks besides its own, built for the tests only.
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

Tasks trialTasks() {
    Tasks tasks;
    tasks[trial::Abort] = [](Message&, const Containment&) -> Answer { std::abort(); };
    tasks[trial::Segfault] = [](Message&, const Containment&) -> Answer {
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
        return {};
    };
    tasks[trial::AllocateWithoutEnd] = [](Message&, const Containment&) -> Answer {
        std::vector<std::unique_ptr<char[]>> held;
        for (;;) {
            held.emplace_back(new char[16 << 20]);
            std::memset(held.back().get(), 1, 16 << 20);
        }
    };
    tasks[trial::LoopForever] = [](Message&, const Containment&) -> Answer {
        // An atomic counter, so the compiler keeps the loop.
        std::atomic<unsigned long> turns = 0;
        for (;;) {
            turns.fetch_add(1, std::memory_order_relaxed);
        }
    };
    tasks[trial::SleepForever] = [](Message&, const Containment&) -> Answer {
        for (;;) {
            timespec hour{3600, 0};
            nanosleep(&hour, nullptr);
        }
    };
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

int main(int argc, char** argv) {
    return workerMain(argc, argv, trialTasks());
}
