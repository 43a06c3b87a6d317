/*
 * Tests run planning, output naming, mark colour choice and copy writing against temporary
 * folders. plan checks the mark, the photos, the pattern and the output folder in that order. It
 * returns either a plan or the first problem's sentence. outputNames gives each photo a distinct
 * output path under a clash policy. drawnColor chooses a mark colour from the preview, and
 * writeCopy reports any failure as a sentence.
 */
#include "engine/run/Plan.h"
#include "engine/run/Copy.h"
#include "engine/run/Naming.h"

#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace orvane::run {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The problem text must match these sentences exactly.
const std::string patternSentence =
    "The filename pattern needs {name} or {n}, or every photo would get the same name.";
const std::string sameFolderSentence = "The output folder is the photo folder itself, which "
                                       "would overwrite the originals. Choose another.";

TEST(RunPlan, ChecksInOrderAndStopsAtTheFirstFailure) {
    TempDir dir;
    fs::create_directories(dir / "Trip");
    fs::create_directories(dir / "Empty");
    test::writeFlat(dir / "Trip/a.png", 40, 30, {10, 20, 30});
    dir.write("Empty/notes.txt", "not a photo");
    fs::create_directory_symlink(dir / "Trip", dir / "Alias");
    const fs::path trip = dir / "Trip";
    // An empty optional stands for a mark that was read; a string is the sentence to report
    // instead.
    const std::optional<std::string> read; // the mark was read
    const std::string unread = "Could not read text.svg as an SVG.";

    // Each request lists the photo folder, the mark result, the pattern and optionally an output
    // folder. An empty problem means plan must return a plan.
    const struct {
        const char* name;
        Request request;
        std::string problem; // empty: the run starts
    } cases[] = {
        {"the mark comes first", {dir / "Empty", unread, "{date}"}, unread},
        {"then the photos",
         {dir / "Empty", read, "{date}"},
         "No JPEG, TIFF, PNG, or HEIC files in Empty."},
        {"then the pattern", {trip, read, "Trip {date}", trip}, patternSentence},
        {"the token is case-sensitive", {trip, read, "{N}"}, patternSentence},
        {"then the output folder", {trip, read, "{n}", trip}, sameFolderSentence},
        {"written with a dot", {trip, read, "{name}", dir / "Trip/./"}, sameFolderSentence},
        {"through a link", {trip, read, "{name}", dir / "Alias"}, sameFolderSentence},
        {"through dot-dot", {trip, read, "{name}", dir / "Empty/../Trip"}, sameFolderSentence},
        {"the folder named with a slash",
         {dir / "Trip/", read, "{name}", dir / "Trip/sub/.."},
         sameFolderSentence},
        {"a token anywhere", {trip, read, "copy of {name}"}, ""},
        {"a numbered pattern", {trip, read, "{n}"}, ""},
        {"a blank pattern means the name", {trip, read, "   "}, ""},
        {"an empty pattern too", {trip, read, ""}, ""},
        {"output inside the photo folder", {trip, read, "{name}", trip / "stamped"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Start start = plan(c.request);
        EXPECT_EQ(start.problem, c.problem);
        EXPECT_EQ(start.plan.has_value(), c.problem.empty());
    }
    // Checking must not create the default output folder.
    EXPECT_FALSE(fs::exists(dir / "Trip watermarked")); // checking writes nothing
}

TEST(RunPlan, APlanListsThePhotosAndNamesTheOutputFolder) {
    TempDir dir;
    fs::create_directories(dir / "Trip");
    test::writeFlat(dir / "Trip/b.png", 40, 30, {10, 20, 30});
    test::writeFlat(dir / "Trip/a.png", 40, 30, {10, 20, 30});
    dir.write("Trip/notes.txt", "not a photo");

    // A trailing slash still yields the folder name "Trip" and the sibling "Trip watermarked".
    // Photos come sorted, and the text file is left out.
    const Start byDefault = plan({dir / "Trip/"});
    ASSERT_TRUE(byDefault.plan) << byDefault.problem;
    EXPECT_EQ(byDefault.plan->photos,
              (std::vector<fs::path>{dir / "Trip/a.png", dir / "Trip/b.png"}));
    EXPECT_EQ(byDefault.plan->outputFolder, dir / "Trip watermarked");
    EXPECT_EQ(byDefault.plan->folderName, "Trip");

    const Start chosen = plan({dir / "Trip", std::nullopt, "{name}", dir / "out/./deep/"});
    ASSERT_TRUE(chosen.plan);
    // A chosen output folder is normalised, so "out/./deep/" becomes out/deep.
    EXPECT_EQ(chosen.plan->outputFolder, dir / "out/deep");
}

TEST(RunPlan, DefaultOutputFolderIsASiblingNamedAfterThePhotoFolder) {
    const struct {
        const char* folder;
        const char* expected;
    } cases[] = {
        {"/photos/Trip", "/photos/Trip watermarked"},
        {"/photos/Trip/", "/photos/Trip watermarked"},
        {"/photos/./Trip", "/photos/Trip watermarked"},
        {"/photos/x/../Trip", "/photos/Trip watermarked"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaultOutputFolder(c.folder), fs::path(c.expected)) << c.folder;
    }
    // A relative folder resolves against the current directory; an empty one stays empty.
    EXPECT_EQ(defaultOutputFolder("Trip"), fs::current_path() / "Trip watermarked");
}

// Every policy's raw word parses back to that policy. Parsing is case-sensitive, and an empty word
// parses to nothing.
TEST(RunPlan, ClashPolicyWordsRoundTrip) {
    for (const ClashPolicy policy : allClashPolicies) {
        EXPECT_EQ(clashPolicyFromRaw(rawValue(policy)), policy);
    }
    EXPECT_EQ(rawValue(ClashPolicy::keepBoth), "keepBoth");
    EXPECT_EQ(clashPolicyFromRaw("keepboth"), std::nullopt);
    EXPECT_EQ(clashPolicyFromRaw(""), std::nullopt);
}

// The output folder already holds "a.jpg" and "a 2.jpg". PNG and TIFF outputs take ".jpg", while
// the other photos keep their own extension. Under overwrite, the second "a" photo in the batch
// still gets "a 2.jpg". Keep-both steps past both existing files, giving "a 3.jpg" and then "a
// 4.jpg".
TEST(RunNaming, NamesNoTwoPhotosAlike) {
    TempDir dir;
    const fs::path out = dir / "out";
    fs::create_directory(out);
    dir.write("out/a.jpg");
    dir.write("out/a 2.jpg");
    const std::vector<fs::path> photos = {"/p/a.png", "/p/a.tif", "/p/b.jpeg", "/p/c.HEIC",
                                          "/p/a.JPG"};
    const std::vector<std::optional<std::string>> days = {"2024-05-17", std::nullopt, std::nullopt,
                                                          std::nullopt, std::nullopt};
    const struct {
        const char* pattern;
        ClashPolicy clash;
        std::vector<std::string> expected;
    } cases[] = {
        // Overwrite replaces files on disk but never hands one name to two photos.
        {"{name}", ClashPolicy::overwrite, {"a.jpg", "a 2.jpg", "b.jpeg", "c.HEIC", "a.JPG"}},
        // Keep both also steps past the files already there.
        {"{name}", ClashPolicy::keepBoth, {"a 3.jpg", "a 4.jpg", "b.jpeg", "c.HEIC", "a.JPG"}},
        {"{folder}-{n}",
         ClashPolicy::overwrite,
         {"Trip-01.jpg", "Trip-02.jpg", "Trip-03.jpeg", "Trip-04.HEIC", "Trip-05.JPG"}},
        {"{date} {name}",
         ClashPolicy::overwrite,
         {"2024-05-17 a.jpg", "undated a.jpg", "undated b.jpeg", "undated c.HEIC",
          "undated a.JPG"}},
    };
    for (const auto& c : cases) {
        const Naming naming{c.pattern, out, "Trip", c.clash};
        const auto result = outputNames(naming, photos, days);
        ASSERT_EQ(result.size(), c.expected.size());
        for (std::size_t i = 0; i < result.size(); ++i) {
            EXPECT_EQ(result[i], out / c.expected[i]) << c.pattern << " #" << i;
        }
    }
}

TEST(RunCopy, DrawnColorFollowsThePhotoUnderTheMarkOnlyForAuto) {
    TempDir dir;
    dir.write("white.svg", test::rectangleSvg(30, 10));
    dir.write("art.svg", test::rectangleSvg(30, 10, "#3366aa"));
    const Mark recolorable(dir / "white.svg");
    const Mark art(dir / "art.svg");
    // A preview dark on the left half and light on the right.
    Bitmap preview = Bitmap::allocate(100, 50, 3);
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 100; ++x) {
            std::fill_n(preview.row(y) + x * 3, 3, x < 50 ? 10 : 245);
        }
    }
    const auto shown = [&] { return std::optional<Bitmap>(preview); };
    const auto none = [] { return std::optional<Bitmap>(); };
    const Placement left{0.25, 0.5, 1, 20, MarkColor::automatic};
    const Placement right{0.75, 0.5, 1, 20, MarkColor::automatic};
    Placement chosen = right;
    chosen.color = MarkColor::invert;
    const Size photo{1000, 500};

    // Automatic colour gives white over the dark half and black over the light half. With no
    // preview, or an empty photo size, it falls back to white. An explicitly chosen colour is
    // returned unchanged. The filled art mark gives white even over the light half.
    EXPECT_EQ(drawnColor(recolorable.facts(), left, photo, shown), MarkColor::white);
    EXPECT_EQ(drawnColor(recolorable.facts(), right, photo, shown), MarkColor::black);
    EXPECT_EQ(drawnColor(recolorable.facts(), right, photo, none), MarkColor::white);
    EXPECT_EQ(drawnColor(recolorable.facts(), right, Size{}, shown), MarkColor::white);
    EXPECT_EQ(drawnColor(recolorable.facts(), chosen, photo, shown), MarkColor::invert);
    EXPECT_EQ(drawnColor(art.facts(), right, photo, shown), MarkColor::white);
}

// A successful write creates the missing out folder and reports the written path. An unreadable
// photo gives a sentence naming the file. A regular file standing where a folder is needed gives
// an empty written path and a non-empty failure.
TEST(RunCopy, WriteCopyTurnsEveryFailureIntoItsSentence) {
    TempDir dir;
    dir.write("mark.svg", test::rectangleSvg(30, 10));
    Mark mark(dir / "mark.svg");
    test::writeFlat(dir / "a.png", 40, 30, {10, 20, 30});
    dir.write("bad.jpg", "not a picture");
    dir.write("file", "in the way");
    const Placement placement{0.5, 0.5, 1, 20, MarkColor::white};

    const CopyOutcome written = writeCopy(
        {.photo = dir / "a.png", .output = dir / "out/a.jpg", .placement = placement}, mark);
    EXPECT_EQ(written.failure, "");
    EXPECT_EQ(written.written, dir / "out/a.jpg");
    EXPECT_TRUE(fs::is_regular_file(dir / "out/a.jpg"));

    EXPECT_EQ(
        writeCopy({.photo = dir / "bad.jpg", .output = dir / "out/bad.jpg", .placement = placement},
                  mark)
            .failure,
        "Could not read bad.jpg.");
    const CopyOutcome blocked = writeCopy(
        {.photo = dir / "a.png", .output = dir / "file/a.jpg", .placement = placement}, mark);
    EXPECT_TRUE(blocked.written.empty());
    EXPECT_NE(blocked.failure, "");
}

} // namespace
} // namespace orvane::run
