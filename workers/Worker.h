#pragma once

#include "workers/Containment.h"
#include "workers/Protocol.h"

#include <cstdint>
#include <functional>
#include <map>

// The worker's side: shut itself in, then answer requests one at a time until the program
// closes the socket.
namespace orvane::workers {

// What a task answers: a status, a payload and descriptors it hands back (owned).
struct Answer {
    Status status = Status::Done;
    std::vector<std::byte> payload;
    std::vector<UniqueFd> descriptors;
};

// A task: the request, with the descriptors handed to it, and how the worker is contained.
using Task = std::function<Answer(Message& request, const Containment& containment)>;
using Tasks = std::map<std::uint32_t, Task>;

// Loads what the tasks need from disk before the worker shuts itself in, and names the files and
// folders that stay readable afterwards. Told whether Landlock will confine that reading:
// without it no path opens at all afterwards, so everything must be loaded now.
using Preparation = std::function<std::vector<std::filesystem::path>(bool landlock)>;

// The worker program's main: reads the socket and the limits from the command line, prepares,
// contains the process, and serves the given tasks besides the built-in ones. Returns the exit
// code.
int workerMain(int argc, char** argv, const Tasks& extraTasks, const Preparation& prepare = {});

// The command line the pool starts a worker with.
inline constexpr int workerSocket = 3;
inline constexpr const char* addressSpaceOption = "--address-space";
inline constexpr const char* taskCpuOption = "--task-cpu";
// "0" leaves Landlock out, as on a kernel without it; for the tests of that case.
inline constexpr const char* landlockOption = "--landlock";

// Reads a probe's answer: limits applied (0/1), Landlock ABI, seccomp applied (0/1).
bool parseProbe(std::span<const std::byte> payload, Containment& containment);

} // namespace orvane::workers
