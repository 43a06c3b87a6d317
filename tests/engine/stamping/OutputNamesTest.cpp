/*
 * Checks the naming rules for stamped copies: which format and extension a source's copy gets, how
 * a free name is found beside taken ones, and how a run avoids reusing names it has already handed
 * out. uniqued and runOutputPath are given real directories built in a TempDir, because what
 * counts as taken is read from disk.
 */
#include "engine/stamping/OutputNames.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <set>

namespace stamping = orvane::stamping;
using orvane::test::TempDir;
using stamping::ImageFormat;

// JPEG and HEIC/HEIF extensions keep their spelling and case. Every other source, including one
// with no extension, gets a JPEG copy with a lowercase jpg extension. Only the last dot counts, so
// a.b.heic is HEIC.
TEST(OutputNames, ChoosesOutputTypeByExtension) {
    const struct {
        const char* source;
        ImageFormat format;
        const char* extension;
    } cases[] = {
        {"/p/photo.JPG", ImageFormat::jpeg, "JPG"}, {"/p/a.jpeg", ImageFormat::jpeg, "jpeg"},
        {"/p/a.JpEg", ImageFormat::jpeg, "JpEg"},   {"/p/scan.tiff", ImageFormat::jpeg, "jpg"},
        {"/p/shot.png", ImageFormat::jpeg, "jpg"},  {"/p/pic.HEIF", ImageFormat::heic, "HEIF"},
        {"/p/pic.heic", ImageFormat::heic, "heic"}, {"/p/noext", ImageFormat::jpeg, "jpg"},
        {"/p/a.b.heic", ImageFormat::heic, "heic"},
    };
    for (const auto& c : cases) {
        const auto type = stamping::outputType(c.source);
        EXPECT_EQ(type.format, c.format) << c.source;
        EXPECT_EQ(type.extension, c.extension) << c.source;
    }
}

// Numbering starts at 2 and climbs past each taken entry. IMG_0042.jpg and IMG_0042 2.jpg both
// exist, so the answer is IMG_0042 3.jpg, with the number placed before the extension after a
// space.
TEST(OutputNames, UniquedNumbersPastEverythingTaken) {
    TempDir dir;
    dir.write("IMG_0042.jpg");
    dir.write("IMG_0042 2.jpg");
    std::filesystem::create_directory(dir / "folder.jpg");
    dir.write("README");
    std::filesystem::create_symlink(dir / "nowhere", dir / "link.jpg");

    const struct {
        const char* proposed;
        const char* expected;
    } cases[] = {
        {"free.jpg", "free.jpg"},       {"IMG_0042.jpg", "IMG_0042 3.jpg"},
        {"folder.jpg", "folder 2.jpg"}, // a folder counts as taken
        {"README", "README 2"},         // no extension, no dot
        {"link.jpg", "link 2.jpg"},     // so does a link, even a dangling one
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stamping::uniqued(dir / c.proposed), dir / c.expected) << c.proposed;
    }
    // Only asks: nothing was created.
    EXPECT_FALSE(std::filesystem::exists(dir / "IMG_0042 3.jpg"));
}

// On disk are a.jpg and a 3.jpg; the run has already handed out a.jpg, a 2.jpg and b.jpg.
TEST(OutputNames, RunOutputPathNeverSharesANameWithinARun) {
    TempDir dir;
    dir.write("a.jpg");
    dir.write("a 3.jpg");
    const std::set<std::filesystem::path> given{dir / "a.jpg", dir / "a 2.jpg", dir / "b.jpg"};
    const auto givenInRun = [&](const std::filesystem::path& p) { return given.contains(p); };
    const struct {
        const char* candidate;
        bool keepExisting;
        const char* expected;
    } cases[] = {
        {"c.jpg", false, "c.jpg"},   {"c.jpg", true, "c.jpg"},
        {"a.jpg", false, "a 3.jpg"}, // past the run's names; an older file may be replaced
        {"a.jpg", true, "a 4.jpg"},  // past the run's names and the files on disk
        {"b.jpg", false, "b 2.jpg"}, {"b.jpg", true, "b 2.jpg"},
    };
    // Without keepExisting only the run's own names are skipped, so a.jpg yields a 3.jpg although
    // that file exists; with keepExisting, a 3.jpg is skipped too and a 4.jpg results. b.jpg is
    // given but not on disk, so both modes give b 2.jpg. c.jpg is free and kept as is.
    for (const auto& c : cases) {
        EXPECT_EQ(stamping::runOutputPath(dir / c.candidate, c.keepExisting, givenInRun),
                  dir / c.expected)
            << c.candidate << (c.keepExisting ? " keepExisting" : "");
    }
}
