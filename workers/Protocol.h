#pragma once

#include "workers/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// What the program and its workers say to each other over a socketpair: one message per
// datagram of a SOCK_SEQPACKET socket, a fixed header that gives the payload's length and the
// count of descriptors that travel with it, then the payload. Both ends check every field, since
// neither trusts the other: a worker may have been taken over by the file it reads.
namespace orvane::workers {

// Bounds on one message; anything larger is refused whole. Pixels never travel in a payload:
// they go through shared memory handed over as a descriptor.
inline constexpr std::size_t maxPayload = 64 * 1024;
inline constexpr std::size_t maxDescriptors = 4;

// What a request asks for. Kinds from firstTrialKind up belong to test builds of the worker.
enum class Kind : std::uint32_t {
    // Answers with how the worker is contained (see Containment).
    Probe = 1,
    // See Requests.h.
    ReadPhoto = 2,
    ReadMark = 3,
    WriteCopy = 4,
};
inline constexpr std::uint32_t firstTrialKind = 1000;

// How a task ended, as the worker tells it.
enum class Status : std::uint32_t {
    Done = 0,
    // The task could not be done; the payload may say why.
    Failed = 1,
    // The worker does not know the kind it was asked for.
    UnknownKind = 2,
    // The task ran out of memory: the worker answers, then the pool replaces it, since a
    // library may have been left half-way.
    OutOfMemory = 3,
};
inline constexpr std::uint32_t lastStatus = 3;

// A request's kind or an answer's status, a payload and the descriptors that go with it.
struct Message {
    std::uint32_t code = 0;
    std::vector<std::byte> payload;
    std::vector<UniqueFd> descriptors;
};

enum class Received {
    Ok,
    // The other end has gone.
    Closed,
    // Something arrived that is not a well-formed message; the connection cannot be trusted.
    Malformed,
    Failed,
};

// Sends one message with the given descriptors (borrowed, not closed). False when the message
// is out of bounds or the other end has gone; never raises SIGPIPE.
bool send(int socket, std::uint32_t code, std::span<const std::byte> payload,
          std::span<const int> descriptors);

// Receives one message, blocking. The descriptors arrive close-on-exec; any that came with a
// malformed message are closed.
Received receive(int socket, Message& message);

// Little-endian fields of a payload, read with bounds checks.
void putU32(std::vector<std::byte>& out, std::uint32_t value);
bool getU32(std::span<const std::byte> in, std::size_t offset, std::uint32_t& value);

} // namespace orvane::workers
