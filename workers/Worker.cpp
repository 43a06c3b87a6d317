/*
 * Serves as the worker process. It reads its limits as name and value pairs from the command line
 * and closes every inherited descriptor above the socket. It runs the preparation and then applies
 * resource limits, Landlock and seccomp in that order, because seccomp's choice depends on what
 * Landlock confined. It then answers one request at a time until the socket closes. Exit code 2
 * means bad arguments, 3 means limits not applied, 4 a failed receive, 5 a failed send and 0 a
 * closed socket.
 */
#include "workers/Worker.h"

#include <linux/close_range.h>
#include <malloc.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <new>
#include <string_view>

namespace orvane::workers {

namespace {

// The whole text must be digits of a positive number, so "0", "12x" and an empty string are all
// refused.
bool parseNumber(std::string_view text, std::uint64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value > 0;
}

// Arguments come in pairs after the program name, so argc must be odd, e.g. prog --address-space
// 2147483648 --task-cpu 60 gives 5. Both numeric options are required and Landlock is optional.
bool parseLimits(int argc, char** argv, Limits& limits) {
    bool space = false;
    bool cpu = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view name = argv[i];
        // Handled before parseNumber because "0" is a valid Landlock value but not a positive
        // number.
        if (name == landlockOption) {
            const std::string_view value = argv[i + 1];
            if (value != "0" && value != "1") {
                return false;
            }
            limits.landlock = value == "1";
            continue;
        }
        std::uint64_t value = 0;
        if (!parseNumber(argv[i + 1], value)) {
            return false;
        }
        if (name == addressSpaceOption) {
            limits.addressSpace = value;
            space = true;
        } else if (name == taskCpuOption && value <= 3600) {
            limits.taskCpuSeconds = unsigned(value);
            cpu = true;
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && space && cpu;
}

// Three u32 values in the order parseProbe reads them, at offsets 0, 4 and 8.
Answer probe(const Containment& containment) {
    Answer answer;
    putU32(answer.payload, containment.limits ? 1 : 0);
    putU32(answer.payload, containment.landlockAbi);
    putU32(answer.payload, containment.seccomp ? 1 : 0);
    return answer;
}

} // namespace

bool parseProbe(std::span<const std::byte> payload, Containment& containment) {
    std::uint32_t limits = 0;
    std::uint32_t abi = 0;
    std::uint32_t seccomp = 0;
    // Anything but exactly 12 bytes, or a flag other than 0 or 1, is refused.
    if (payload.size() != 12 || !getU32(payload, 0, limits) || !getU32(payload, 4, abi) ||
        !getU32(payload, 8, seccomp) || limits > 1 || seccomp > 1 || abi > 1000) {
        return false;
    }
    containment = {limits == 1, abi, seccomp == 1};
    return true;
}

int workerMain(int argc, char** argv, const Tasks& extraTasks, const Preparation& prepare) {
    Limits limits;
    if (!parseLimits(argc, argv, limits)) {
        static constexpr char usage[] = "orvane-worker is started by Orvane, not by hand.\n";
        (void)!write(STDERR_FILENO, usage, sizeof usage - 1);
        return 2;
    }
    // Nothing of the program's but the socket and the standard streams.
    syscall(SYS_close_range, workerSocket + 1, ~0U, 0);

    // Each thread's own allocation arena reserves its address space up front, which would count
    // against the worker's limit many times over for nothing.
    mallopt(M_ARENA_MAX, 2);
    // Landlock applies only when asked for and the kernel reports an ABI above zero.
    const bool landlock = limits.landlock && landlockAbi() > 0;
    std::vector<std::filesystem::path> readable;
    if (prepare) {
        // A preparation that throws leaves nothing readable.
        try {
            readable = prepare(landlock);
        } catch (...) {
            readable.clear();
        }
    }
    Containment containment;
    containment.limits = applyLimits(limits);
    containment.landlockAbi = landlock ? applyLandlock(readable) : 0;
    // Reading beneath those folders is left to Landlock; without it no path opens at all.
    containment.seccomp = applySeccomp(containment.landlockAbi > 0 && !readable.empty());
    if (!containment.limits) {
        return 3;
    }

    Message request;
    for (;;) {
        const Received received = receive(workerSocket, request);
        if (received == Received::Closed) {
            return 0;
        }
        if (received != Received::Ok) {
            return 4;
        }
        Answer answer;
        try {
            // The CPU limit is set again before each task, and if that fails the task does not
            // run.
            if (!limitTaskCpu(limits.taskCpuSeconds)) {
                answer.status = Status::Failed;
            } else if (request.code == std::uint32_t(Kind::Probe)) {
                answer = probe(containment);
            } else if (const auto task = extraTasks.find(request.code); task != extraTasks.end()) {
                answer = task->second(request, containment);
            } else {
                answer.status = Status::UnknownKind;
            }
        } catch (const std::bad_alloc&) {
            answer = {Status::OutOfMemory, {}, {}};
        } catch (...) {
            answer = {Status::Failed, {}, {}};
        }
        // Drops this request's handed descriptors so none carry into the next task.
        request.descriptors.clear();
        // Raw numbers for send, while the answer keeps owning its descriptors until they are sent.
        std::vector<int> handed;
        for (const auto& fd : answer.descriptors) {
            handed.push_back(fd.get());
        }
        if (!send(workerSocket, std::uint32_t(answer.status), answer.payload, handed)) {
            return 5;
        }
        // Out of memory, a library may be half-way through changing its state: not even the
        // exit handlers run.
        if (answer.status == Status::OutOfMemory) {
            _exit(0);
        }
    }
}

} // namespace orvane::workers
