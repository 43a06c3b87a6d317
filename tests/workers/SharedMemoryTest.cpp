/*
 * Checks that a Bitmap shared through sharePixels maps back unchanged with mapSharedPixels. It
 * also checks that mapping is refused unless the descriptor is a sealed file whose size matches
 * width × height × channels within the photo limits.
 */
#include "workers/SharedMemory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace orvane::workers {
namespace {

Bitmap gradient(int width, int height, int channels) {
    Bitmap bitmap = Bitmap::allocate(width, height, channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * channels; ++x) {
            // Each byte depends on its position, so a misplaced row or stride shows up. For
            // example, x 40, y 1 gives 293, stored as 37.
            bitmap.row(y)[x] = std::uint8_t(x * 7 + y * 13);
        }
    }
    return bitmap;
}

TEST(SharedPixels, ComeBackAsTheyWereSent) {
    for (const int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        const Bitmap sent = gradient(37, 11, channels);
        const UniqueFd file = sharePixels(sent);
        ASSERT_TRUE(file);
        // Sealed: the sender can no longer change what the receiver checked.
        EXPECT_EQ(write(file.get(), "x", 1), -1);

        auto got = mapSharedPixels(file.get(), 37, 11, channels);
        ASSERT_TRUE(got);
        // Rows are packed: 37 pixels × 3 channels gives a stride of 111 bytes, with no padding.
        ASSERT_EQ(got->stride, std::size_t(37 * channels));
        for (int y = 0; y < 11; ++y) {
            EXPECT_TRUE(std::equal(sent.row(y), sent.row(y) + 37 * channels, got->row(y)));
        }
        // The receiver's own changes stay in its copy.
        got->row(0)[0] ^= 0xff;
        // A fresh mapping still shows the sent byte, so the flip above stayed in the earlier
        // mapping's private copy.
        EXPECT_EQ(mapSharedPixels(file.get(), 37, 11, channels)->row(0)[0], sent.row(0)[0]);
    }
}

TEST(SharedPixels, RefuseAFileThatIsNotWhatItsSizesSay) {
    const UniqueFd shared = sharePixels(gradient(8, 4, 3));
    // Same byte count as the shared file (8 × 4 × 3 = 96) but without seals, so only sealing
    // decides that case.
    UniqueFd unsealed(memfd_create("unsealed", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    ASSERT_EQ(ftruncate(unsealed.get(), 8 * 4 * 3), 0);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const UniqueFd pipeRead(ends[0]);
    const UniqueFd pipeWrite(ends[1]);
    struct Case {
        const char* what;
        int fd;
        int width, height, channels;
    };
    // 24 × 4 × 1 is also 96 bytes, so that case is refused for its channel count alone.
    const Case cases[] = {
        {"larger than the file", shared.get(), 8, 5, 3},
        {"smaller than the file", shared.get(), 8, 3, 3},
        {"other channels", shared.get(), 8, 4, 4},
        {"channels no bitmap has", shared.get(), 24, 4, 1},
        {"a side of nothing", shared.get(), 0, 4, 3},
        {"beyond the photo limits", shared.get(), 70000, 1, 3},
        {"not sealed", unsealed.get(), 8, 4, 3},
        {"a pipe", pipeRead.get(), 8, 4, 3},
        {"no descriptor", -1, 8, 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(mapSharedPixels(c.fd, c.width, c.height, c.channels));
    }
}

} // namespace
} // namespace orvane::workers
