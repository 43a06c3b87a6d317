/*
 * Exercises the worker message protocol over a Unix socket pair. send and receive must carry a
 * code, a payload and passed descriptors intact, refuse payloads and descriptor counts past their
 * bounds, report a closed peer, and reject malformed datagrams. Malformed datagrams are written
 * with raw sendmsg or ::send so they bypass send's own checks. Each descriptor attached to a
 * refused message must be closed by receive.
 */
#include "workers/Protocol.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace orvane::workers {
namespace {

struct Pair {
    Pair() {
        int fds[2];
        // SOCK_SEQPACKET keeps each send a separate datagram, so one receive reads exactly one
        // message.
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
        a.reset(fds[0]);
        b.reset(fds[1]);
    }
    UniqueFd a;
    UniqueFd b;
};

std::vector<std::byte> bytes(const std::string& text) {
    std::vector<std::byte> out(text.size());
    std::memcpy(out.data(), text.data(), text.size());
    return out;
}

// A header as the protocol lays it out: magic, code, payload length, descriptor count.
std::vector<std::byte> header(std::uint32_t magic, std::uint32_t code, std::uint32_t length,
                              std::uint32_t count) {
    std::vector<std::byte> out;
    for (const std::uint32_t field : {magic, code, length, count}) {
        putU32(out, field);
    }
    return out;
}

// The magic a valid header carries. Cases that use it get past the magic check and fail on a later
// field.
constexpr std::uint32_t magic = 0x4f525657;

TEST(WorkerProtocol, CarriesCodePayloadAndDescriptors) {
    Pair pair;
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    UniqueFd readEnd(pipeFds[0]);
    UniqueFd writeEnd(pipeFds[1]);
    const auto payload = bytes("a photo's name");
    // Handing the pipe's write end lets the test prove the received descriptor works, by writing
    // through it below.
    const int handed[] = {writeEnd.get()};
    ASSERT_TRUE(send(pair.a.get(), 7, payload, handed));

    Message message;
    ASSERT_EQ(receive(pair.b.get(), message), Received::Ok);
    EXPECT_EQ(message.code, 7u);
    EXPECT_EQ(message.payload, payload);
    ASSERT_EQ(message.descriptors.size(), 1u);
    // The copy that arrived writes into the same pipe.
    ASSERT_EQ(write(message.descriptors[0].get(), "x", 1), 1);
    char got = 0;
    ASSERT_EQ(read(readEnd.get(), &got, 1), 1);
    EXPECT_EQ(got, 'x');
    // Received descriptors arrive close-on-exec, so they do not pass into programs the receiver
    // later starts.
    EXPECT_EQ(fcntl(message.descriptors[0].get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
}

TEST(WorkerProtocol, SendRefusesWhatIsOutOfBounds) {
    Pair pair;
    const std::vector<std::byte> tooLong(maxPayload + 1);
    EXPECT_FALSE(send(pair.a.get(), 1, tooLong, {}));
    const std::array<int, maxDescriptors + 1> tooMany{0, 0, 0, 0, 0};
    EXPECT_FALSE(send(pair.a.get(), 1, {}, tooMany));
}

TEST(WorkerProtocol, TellsAClosedPeer) {
    Pair pair;
    // With one end closed, receive on the other reports Closed and send returns false.
    pair.a.reset();
    Message message;
    EXPECT_EQ(receive(pair.b.get(), message), Received::Closed);
    EXPECT_FALSE(send(pair.b.get(), 1, {}, {}));
}

// Each datagram is written raw, with one descriptor, which must not survive a bad message.
TEST(WorkerProtocol, RefusesMalformedMessagesAndClosesTheirDescriptors) {
    struct Case {
        const char* what;
        std::vector<std::byte> datagram;
    };
    // Appends length zero bytes as the payload, so the header's length field can disagree with
    // what follows. For example, length 10 over 4 bytes.
    auto withPayload = [](std::vector<std::byte> head, std::size_t length) {
        head.resize(head.size() + length);
        return head;
    };
    // Every datagram carries exactly one descriptor, attached below. A count of 2 is therefore a
    // mismatch, while the other cases fail on size, magic or length.
    const Case cases[] = {
        {"shorter than a header", {std::byte(1), std::byte(2)}},
        {"wrong magic", header(0x12345678, 1, 0, 1)},
        {"length beyond the payload", withPayload(header(magic, 1, 10, 1), 4)},
        {"length short of the payload", withPayload(header(magic, 1, 2, 1), 4)},
        {"length over the bound", header(magic, 1, maxPayload + 1, 1)},
        {"descriptor count that does not match", header(magic, 1, 0, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pair pair;
        int pipeFds[2];
        ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
        UniqueFd readEnd(pipeFds[0]);
        UniqueFd writeEnd(pipeFds[1]);

        // Built by hand with sendmsg so the bytes go out exactly as the case lays them, with one
        // SCM_RIGHTS descriptor.
        iovec part{const_cast<std::byte*>(c.datagram.data()), c.datagram.size()};
        msghdr out{};
        out.msg_iov = &part;
        out.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        out.msg_control = control;
        out.msg_controllen = sizeof control;
        cmsghdr* rights = CMSG_FIRSTHDR(&out);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        const int fd = writeEnd.get();
        std::memcpy(CMSG_DATA(rights), &fd, sizeof fd);
        ASSERT_EQ(sendmsg(pair.a.get(), &out, 0), ssize_t(c.datagram.size()));
        // Closing the test's write end leaves the copy carried in the datagram as the only writer.
        writeEnd.reset();

        Message message;
        EXPECT_EQ(receive(pair.b.get(), message), Received::Malformed);
        EXPECT_TRUE(message.descriptors.empty());
        // Every write end is gone, so the pipe reads as ended.
        char got;
        // read returning 0 shows receive closed the descriptor it took from the refused message.
        EXPECT_EQ(read(readEnd.get(), &got, 1), 0);
    }
}

TEST(WorkerProtocol, RefusesAnOversizedDatagram) {
    Pair pair;
    // Header and payload agree on maxPayload + 1 bytes with no descriptors, so only the size bound
    // can refuse it. ::send is the socket call, not the protocol's.
    auto datagram = header(magic, 1, maxPayload + 1, 0);
    datagram.resize(datagram.size() + maxPayload + 1);
    ASSERT_EQ(::send(pair.a.get(), datagram.data(), datagram.size(), 0), ssize_t(datagram.size()));
    Message message;
    EXPECT_EQ(receive(pair.b.get(), message), Received::Malformed);
}

} // namespace
} // namespace orvane::workers
