/*
 * Checks PendingFile end to end. Bytes written through its descriptor, whether by this process or
 * by a forked child, reach the target only on commit. commit replaces an existing file. commitNew
 * keeps an existing file and takes the name its callback offers. A PendingFile dropped without a
 * commit leaves nothing in the folder.
 */
#include "engine/AtomicFile.h"

#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using orvane::PendingFile;
using orvane::test::fileBytes;
using orvane::test::TempDir;

namespace {

using orvane::test::namesIn;

// Views a string's characters as the byte span writeAll takes. Temporaries built from literals
// live to the end of the full expression, which covers the writeAll call.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

TEST(PendingFile, IsPutInPlaceByEitherRuleOrNotAtAll) {
    TempDir dir;
    dir.write("a.jpg", "theirs");
    const std::string ours = "ours";
    {
        PendingFile file(dir.path());
        orvane::writeAll(file.descriptor(), std::vector{bytesOf(ours)});
        EXPECT_EQ(file.commit(dir / "a.jpg"), dir / "a.jpg");
    }
    EXPECT_EQ(fileBytes(dir / "a.jpg"), "ours");
    {
        PendingFile file(dir.path());
        orvane::writeAll(file.descriptor(), std::vector{bytesOf("new"), bytesOf("er")});
        // a.jpg already exists, so commitNew asks the callback for another name and returns that
        // name.
        EXPECT_EQ(file.commitNew(dir / "a.jpg", [&] { return dir / "a 2.jpg"; }), dir / "a 2.jpg");
    }
    EXPECT_EQ(fileBytes(dir / "a.jpg"), "ours");
    EXPECT_EQ(fileBytes(dir / "a 2.jpg"), "newer");
    {
        PendingFile file(dir.path());
        orvane::writeAll(file.descriptor(), std::vector{bytesOf("abandoned")});
    }
    // Only the two committed files are listed: the abandoned one left neither a file nor a
    // temporary behind.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a 2.jpg", "a.jpg"}));
}

TEST(PendingFile, TakesWhatAnotherProcessWritesThroughItsDescriptor) {
    TempDir dir;
    PendingFile file(dir.path());
    // The child writes through the inherited descriptor, and _exit skips the test framework's
    // cleanup in the copy, so commit must take what the file itself holds.
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const std::string theirs = "written elsewhere";
        const bool written = ::write(file.descriptor(), theirs.data(), theirs.size()) ==
                             static_cast<ssize_t>(theirs.size());
        ::_exit(written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    file.commit(dir / "copy.jpg");
    EXPECT_EQ(fileBytes(dir / "copy.jpg"), "written elsewhere");
}
