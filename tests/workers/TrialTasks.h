#pragma once

#include <cstdint>

// Tasks that only the test build of the worker knows: each misbehaves in one way the pool must
// survive, or reads what it was handed.
namespace orvane::workers::trial {

enum Kind : std::uint32_t {
    Abort = 1000,
    Segfault,
    AllocateWithoutEnd,
    LoopForever,
    SleepForever,
    // Opens the path in the payload; answers Failed with the errno, or Done with what it read.
    OpenPath,
    // Answers with the bytes of the first descriptor handed to it.
    ReadHanded,
    // Writes an answer with a status no worker gives, then its own.
    Garble,
    // Answers with the worker's process id.
    OwnId,
    // Answers with a gradient of the width and height in the payload, in shared memory.
    Gradient,
};

} // namespace orvane::workers::trial
