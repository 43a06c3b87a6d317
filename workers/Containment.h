#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// How a worker shuts itself in before it reads anything it is handed. Each step is applied once,
// in this order, and cannot be undone by the worker afterwards.
namespace orvane::workers {

struct Limits {
    // The most address space the worker may map, in bytes.
    std::uint64_t addressSpace = 0;
    // The processor time one task may use, in seconds.
    unsigned taskCpuSeconds = 0;
    // Whether to use Landlock where the kernel offers it.
    bool landlock = true;
};

// What the worker managed to apply; reported to the program by a probe.
struct Containment {
    bool limits = false;
    // The Landlock ABI the worker shut its file system access with; 0 when the kernel offers none.
    std::uint32_t landlockAbi = 0;
    bool seccomp = false;
};

// The address space, no core files, and few descriptors. New processes are refused by the
// system call filter rather than by a limit, which would count the decoders' threads too.
bool applyLimits(const Limits& limits);

// The Landlock ABI the kernel offers; 0 when it offers none.
std::uint32_t landlockAbi();

// Denies every file system access the kernel's Landlock knows of (and, where it knows them,
// TCP and signals or abstract sockets outside the worker), except reading files beneath the
// `readable` folders, and reading the `readable` files themselves. Returns the ABI, or 0.
std::uint32_t applyLandlock(const std::vector<std::filesystem::path>& readable = {});

// A system call filter that allows what reading and decoding need and refuses the rest with
// EPERM, so a library that tries to open a path gets a clean failure rather than a kill. With
// `openForReading`, files may be opened for reading, which Landlock then confines.
bool applySeccomp(bool openForReading = false);

// Lets the coming task use taskCpuSeconds more of the processor; past that the kernel ends the
// worker. The program's own deadline stands behind this, should the worker lift it.
bool limitTaskCpu(unsigned taskCpuSeconds);

} // namespace orvane::workers
