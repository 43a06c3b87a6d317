/*
 * Checks how PhotoBytes gets its bytes. map by path accepts regular files, including through a
 * symlink, and refuses folders, FIFOs and missing paths. map on a descriptor keeps the bytes after
 * the descriptor is closed and the file removed, and a copy keeps them after the original is
 * reset. of keeps bytes given in memory. Every successful result has a non-null data pointer, even
 * when empty, and name() returns the name given.
 */
#include "engine/PhotoBytes.h"

#include "support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using orvane::PhotoBytes;
using orvane::test::TempDir;

namespace {

// Turns the mapped bytes into a string so they can be compared with the expected text.
std::string text(const PhotoBytes& photo) {
    return {reinterpret_cast<const char*>(photo.bytes().data()), photo.bytes().size()};
}

} // namespace

TEST(PhotoBytes, MapsRegularFilesOnly) {
    TempDir dir;
    dir.write("photo.jpg", "photo bytes");
    dir.write("empty.jpg");
    fs::create_directory(dir / "folder.jpg");
    // Reading a FIFO would wait for a writer; it is expected to map nothing.
    ASSERT_EQ(::mkfifo((dir / "fifo.jpg").c_str(), 0600), 0);
    fs::create_symlink(dir / "photo.jpg", dir / "link.jpg");
    const struct {
        const char* name;
        std::optional<std::string> bytes; // nothing when nothing is mapped
    } cases[] = {
        {"photo.jpg", "photo bytes"}, {"link.jpg", "photo bytes"}, {"empty.jpg", ""},
        {"folder.jpg", std::nullopt}, {"fifo.jpg", std::nullopt},  {"missing.jpg", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto mapped = PhotoBytes::map(dir / c.name);
        ASSERT_EQ(mapped.has_value(), c.bytes.has_value()) << c.name;
        if (mapped) {
            EXPECT_EQ(text(*mapped), *c.bytes) << c.name;
            EXPECT_EQ(mapped->name(), dir / c.name);
            // The empty file too must give a non-null pointer.
            EXPECT_NE(mapped->bytes().data(), nullptr) << c.name;
        }
    }
}

TEST(PhotoBytes, MapsAnOpenDescriptorAndOutlivesIt) {
    TempDir dir;
    const fs::path file = dir.write("photo.png", "png bytes");
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    std::optional<PhotoBytes> mapped = PhotoBytes::map(descriptor, "shown as.png");
    ::close(descriptor);
    fs::remove(file);
    ASSERT_TRUE(mapped);
    // The copy must still hold the bytes after the original is reset.
    const PhotoBytes copy = *mapped;
    mapped.reset();
    EXPECT_EQ(text(copy), "png bytes");
    // The name is the one passed in, not a path.
    EXPECT_EQ(copy.name(), "shown as.png");

    // A descriptor that is not of a regular file maps nothing.
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_FALSE(PhotoBytes::map(folder, "folder.jpg"));
    ::close(folder);
}

TEST(PhotoBytes, KeepsBytesGivenInMemory) {
    const PhotoBytes photo = PhotoBytes::of({'a', 'b', 'c'}, "in memory.jpg");
    EXPECT_EQ(text(photo), "abc");
    EXPECT_EQ(photo.name(), "in memory.jpg");
    // Even empty input must give a non-null data pointer.
    EXPECT_NE(PhotoBytes::of({}, "none.jpg").bytes().data(), nullptr);
}
