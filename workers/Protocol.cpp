/*
 * Frames each message as a 16-byte header of four little-endian 32-bit words (marker, code,
 * payload length, descriptor count), followed by the payload, and sends it with one sendmsg call;
 * any descriptors ride along in an SCM_RIGHTS control block. receive reads a whole datagram into a
 * buffer one byte larger than any legal message. It takes ownership of every descriptor that
 * arrived before it looks at the header, so any rejection closes them. putU32 and getU32 give
 * payload fields the same byte order as the header.
 */
#include "workers/Protocol.h"

#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace orvane::workers {

namespace {

constexpr std::uint32_t magic = 0x4f525657; // "ORVW"
constexpr std::size_t headerSize = 16;

std::uint32_t readU32(const std::byte* p) {
    // Assembles the bytes least significant first, so 01 00 00 00 reads as 1 whatever the host's
    // byte order.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void writeU32(std::byte* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        // The mirror of readU32: 0x0102 is written as 02 01 00 00.
        p[i] = std::byte((value >> (8 * i)) & 0xff);
    }
}

} // namespace

bool send(int socket, std::uint32_t code, std::span<const std::byte> payload,
          std::span<const int> descriptors) {
    // Checked before anything goes out, so the 32-bit casts below cannot truncate; a refused
    // message sends nothing at all.
    if (payload.size() > maxPayload || descriptors.size() > maxDescriptors) {
        return false;
    }
    std::array<std::byte, headerSize> header;
    writeU32(header.data(), magic);
    writeU32(header.data() + 4, code);
    writeU32(header.data() + 8, std::uint32_t(payload.size()));
    writeU32(header.data() + 12, std::uint32_t(descriptors.size()));

    // Header and payload are gathered into one call, so the receiver gets them as a single record.
    std::array<iovec, 2> parts{
        {{header.data(), header.size()}, {const_cast<std::byte*>(payload.data()), payload.size()}}};
    msghdr message{};
    message.msg_iov = parts.data();
    // An empty payload leaves out the second part, so an empty span's data pointer is never handed
    // to the kernel.
    message.msg_iovlen = payload.empty() ? 1 : 2;
    // Sized for the most descriptors allowed and aligned for cmsghdr so that the CMSG macros land
    // on valid addresses; msg_controllen below claims only what the actual count needs, for
    // example CMSG_SPACE(8) for two descriptors.
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * maxDescriptors)> control{};
    if (!descriptors.empty()) {
        message.msg_control = control.data();
        message.msg_controllen = CMSG_SPACE(sizeof(int) * descriptors.size());
        cmsghdr* rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int) * descriptors.size());
        std::memcpy(CMSG_DATA(rights), descriptors.data(), sizeof(int) * descriptors.size());
    }
    for (;;) {
        const ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        if (sent >= 0) {
            // Descriptors travel outside the byte count, so success means exactly header plus
            // payload went out; a short send counts as failure.
            return std::size_t(sent) == headerSize + payload.size();
        }
        if (errno != EINTR) {
            return false;
        }
    }
}

Received receive(int socket, Message& message) {
    message.code = 0;
    message.payload.clear();
    message.descriptors.clear();

    // One byte more than the largest message, so that an oversized one shows as truncated.
    std::vector<std::byte> buffer(headerSize + maxPayload + 1);
    iovec part{buffer.data(), buffer.size()};
    msghdr in{};
    in.msg_iov = &part;
    in.msg_iovlen = 1;
    alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * maxDescriptors)> control{};
    in.msg_control = control.data();
    in.msg_controllen = control.size();

    ssize_t got;
    do {
        // MSG_CMSG_CLOEXEC sets close-on-exec as the descriptors arrive, so no exec on another
        // thread can inherit them in between.
        got = ::recvmsg(socket, &in, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        return errno == ECONNRESET ? Received::Closed : Received::Failed;
    }

    // Whatever descriptors came are owned from here on, so that a bad message leaks none.
    std::size_t descriptorCount = 0;
    // Control blocks of other kinds are noted, not rejected at once, so the loop still takes
    // ownership of every descriptor that came.
    bool strangeControl = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&in); c != nullptr; c = CMSG_NXTHDR(&in, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS ||
            c->cmsg_len < CMSG_LEN(0)) {
            strangeControl = true;
            continue;
        }
        // The count comes from the block's length: a cmsg_len of CMSG_LEN(12) gives three
        // descriptors.
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
            message.descriptors.emplace_back(fd);
        }
        descriptorCount += count;
    }
    // Zero bytes with no descriptors is the peer's end of stream; zero bytes that brought
    // descriptors goes on and is refused as shorter than a header, which closes them.
    if (got == 0 && descriptorCount == 0) {
        return Received::Closed;
    }

    const auto malformed = [&message] {
        message.descriptors.clear();
        return Received::Malformed;
    };
    // MSG_TRUNC means the datagram was longer than the buffer, so over headerSize plus maxPayload;
    // MSG_CTRUNC means the kernel dropped descriptors that did not fit the control space.
    if ((in.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 || strangeControl ||
        std::size_t(got) < headerSize) {
        return malformed();
    }
    const std::uint32_t payloadSize = readU32(buffer.data() + 8);
    // The header must match what arrived exactly: with got = 20, the declared payload must be 4,
    // and the declared count must equal the descriptors received.
    if (readU32(buffer.data()) != magic || payloadSize > maxPayload ||
        std::size_t(got) != headerSize + payloadSize ||
        readU32(buffer.data() + 12) != descriptorCount || descriptorCount > maxDescriptors) {
        return malformed();
    }
    message.code = readU32(buffer.data() + 4);
    message.payload.assign(buffer.begin() + headerSize, buffer.begin() + got);
    return Received::Ok;
}

void putU32(std::vector<std::byte>& out, std::uint32_t value) {
    out.resize(out.size() + 4);
    writeU32(out.data() + out.size() - 4, value);
}

bool getU32(std::span<const std::byte> in, std::size_t offset, std::uint32_t& value) {
    // Ordered so that offset + 4 is never computed: an offset past the end fails first, then the
    // bytes remaining are compared.
    if (offset > in.size() || in.size() - offset < 4) {
        return false;
    }
    value = readU32(in.data() + offset);
    return true;
}

} // namespace orvane::workers
