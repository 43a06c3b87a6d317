/*
 * Runs stamping::stamp, compose and place against real files in a TempDir and checks what lands on
 * disk. Fixture writers make the sources and the mark comes from a small rectangle SVG. Each test
 * then inspects file bytes, directory listings, and the kind and sentence of any ExportError
 * thrown. compose builds a copy in memory from PhotoBytes and place writes it; the last test
 * requires that pair to produce, byte for byte, what stamp writes from the file.
 */
#include "engine/ExportError.h"
#include "engine/codecs/Vips.h"
#include "engine/mark/Mark.h"
#include "engine/stamping/Stamper.h"

#include "StampingHelpers.h"
#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vips/vips8>

// How a stamped copy meets the file system: failures named in their sentence, no partial
// files, earlier copies replaced only by complete ones, and sources never written over.

namespace fs = std::filesystem;
namespace stamping = orvane::stamping;
using orvane::ExportError;
using orvane::Mark;
using orvane::MarkColor;
using orvane::Placement;
using orvane::test::load;
using orvane::test::markFile;
using orvane::test::placed;
using orvane::test::TempDir;
using vips::VImage;

// The sentence carries only the file name, never its folder, and each kind has its own verb: read,
// render, write.
TEST(Stamper, ErrorsNameTheFileInTheirSentence) {
    const struct {
        ExportError error;
        const char* sentence;
    } cases[] = {
        {ExportError::cannotRead("/photos/IMG_1.jpg"), "Could not read IMG_1.jpg."},
        {ExportError::cannotDraw("/photos/scan.tiff"), "Could not render scan.tiff."},
        {ExportError::cannotWrite("/out/IMG_1 2.jpg"), "Could not write IMG_1 2.jpg."},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.error.what(), c.sentence);
    }
}

// The policy is keepBoth, so a name taken on disk or given in the run is skipped. a.jpg is on disk
// and in the run, and a 2.jpg is in the run, so the copy goes to a 3.jpg.
TEST(Stamper, ATakenNameIsReplacedOnlyUnderOverwrite) {
    namespace fx = orvane::test;
    TempDir dir;
    fx::writeFlat(dir / "a.png", 40, 30, {10, 20, 30});
    auto mark = markFile(dir, fx::rectangleSvg(10, 10));
    // Another program took the copy's name; the run has given "a 2.jpg" to another photo.
    const auto given = std::make_shared<const std::set<fs::path>>(
        std::set{dir / "out/a.jpg", dir / "out/a 2.jpg"});
    orvane::CopyOrder order{.photo = dir / "a.png",
                            .output = dir / "out/a.jpg",
                            .placement = placed(0.5, 0.5, 20, 1, MarkColor::white),
                            .clash = orvane::ClashPolicy::keepBoth,
                            .candidate = dir / "out/a.jpg",
                            .givenInRun = given};
    fs::create_directories(dir / "out");
    dir.write("out/a.jpg", "theirs");

    EXPECT_EQ(stamping::stamp(order, *mark), dir / "out/a 3.jpg");
    // The foreign file keeps its bytes, and the name the run reserved is not written.
    EXPECT_EQ(orvane::test::fileBytes(dir / "out/a.jpg"), "theirs");
    EXPECT_FALSE(fs::exists(dir / "out/a 2.jpg"));
    EXPECT_EQ(stamping::stamp(order, *mark), dir / "out/a 4.jpg"); // asked again, it looks again

    // Under overwrite the order's output is used as named, replacing the foreign file.
    order.clash = orvane::ClashPolicy::overwrite;
    EXPECT_EQ(stamping::stamp(order, *mark), dir / "out/a.jpg");
    EXPECT_NE(orvane::test::fileBytes(dir / "out/a.jpg"), "theirs");
}

// Three failures of different kinds, all aimed at the same out folder.
TEST(Stamper, FailsWithTheRightErrorAndLeavesNoPartialFile) {
    namespace fx = orvane::test;
    TempDir dir;
    fx::writeFlat(dir / "photo.png", 40, 30, {10, 20, 30});
    dir.write("notes.jpg", "these are not pixels");
    dir.write("blocker", "a file where a folder is needed");
    fs::create_directories(dir / "out" / "taken.jpg"); // a folder where the copy should go
    auto mark = markFile(dir, fx::rectangleSvg(10, 10));
    const Placement placement = placed(0.5, 0.5, 20, 1, MarkColor::white);

    // The source's bytes are text, so decoding fails before anything is written.
    try {
        stamping::stamp({.photo = dir / "notes.jpg",
                         .output = dir / "out" / "notes.jpg",
                         .placement = placement},
                        *mark);
        ADD_FAILURE() << "an unreadable source was stamped";
    } catch (const ExportError& e) {
        EXPECT_EQ(e.kind(), ExportError::Kind::cannotRead);
        EXPECT_STREQ(e.what(), "Could not read notes.jpg.");
    }
    // The output path is an existing directory: this must be a write error, and the directory must
    // survive.
    try {
        stamping::stamp({.photo = dir / "photo.png",
                         .output = dir / "out" / "taken.jpg",
                         .placement = placement},
                        *mark);
        ADD_FAILURE() << "a folder was replaced by a copy";
    } catch (const ExportError& e) {
        EXPECT_EQ(e.kind(), ExportError::Kind::cannotWrite);
        EXPECT_STREQ(e.what(), "Could not write taken.jpg.");
    }
    // The folder cannot be created: the file system's own error, not an ExportError.
    EXPECT_THROW(stamping::stamp({.photo = dir / "photo.png",
                                  .output = dir / "blocker" / "photo.jpg",
                                  .placement = placement},
                                 *mark),
                 fs::filesystem_error);

    // Only the pre-existing taken.jpg folder may remain: no notes.jpg and no half-written or
    // temporary file from any of the three attempts.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir / "out")) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"taken.jpg"});
    EXPECT_TRUE(fs::is_directory(dir / "out" / "taken.jpg"));
}

TEST(Stamper, ReplacesAnEarlierCopyOnlyWhenTheNewOneIsComplete) {
    namespace fx = orvane::test;
    TempDir dir;
    fx::writeFlat(dir / "photo.png", 40, 30, {10, 20, 30});
    // Begins with the PNG signature but holds no image, so reading fails partway through.
    dir.write("broken.png", "\x89PNG\r\n\x1a\n but nothing after");
    fs::create_directory(dir / "out");
    const fs::path earlier = dir.write("out/photo.jpg", "an earlier good copy");
    auto mark = markFile(dir, fx::rectangleSvg(10, 10));
    const Placement placement = placed(0.5, 0.5, 20, 1, MarkColor::white);

    // The failing stamp targets the earlier copy's own path, and that copy must keep its bytes.
    EXPECT_THROW(
        stamping::stamp({.photo = dir / "broken.png", .output = earlier, .placement = placement},
                        *mark),
        ExportError);
    EXPECT_EQ(fx::fileBytes(earlier), "an earlier good copy");

    // A good stamp then replaces it in place. The file decodes at the source's 40-pixel width and
    // the folder holds a single entry, so no temporary file is left beside it.
    stamping::stamp({.photo = dir / "photo.png", .output = earlier, .placement = placement}, *mark);
    EXPECT_EQ(load(earlier).width(), 40);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
}

// Each output reaches the source's data by a different route: the same path, a file symlink, a ..
// detour, a directory symlink, and a hard link sharing the source's data. Every route must be
// refused as cannotWrite.
TEST(Stamper, NeverWritesOverItsOwnSource) {
    namespace fx = orvane::test;
    TempDir dir;
    fs::create_directories(dir / "photos" / "sub");
    const fs::path source = dir / "photos" / "photo.jpg";
    fx::writeFlat(source, 40, 30, {10, 20, 30});
    const std::string before = fx::fileBytes(source);
    fs::create_symlink(source, dir / "link.jpg");
    fs::create_directory_symlink(dir / "photos", dir / "alias");
    fs::create_hard_link(source, dir / "hard.jpg");
    auto mark = markFile(dir, fx::rectangleSvg(10, 10));

    const fs::path outputs[] = {
        source,
        dir / "link.jpg",
        dir / "photos" / "sub" / ".." / "photo.jpg",
        dir / "alias" / "photo.jpg",
        dir / "hard.jpg",
    };
    for (const auto& output : outputs) {
        try {
            stamping::stamp({.photo = source,
                             .output = output,
                             .placement = placed(0.5, 0.5, 50, 1, MarkColor::black)},
                            *mark);
            ADD_FAILURE() << "wrote over its source through " << output;
        } catch (const ExportError& e) {
            EXPECT_EQ(e.kind(), ExportError::Kind::cannotWrite) << output;
        }
        // Checked after each attempt, so a route that wrote would be caught at once. The symlink
        // must also not have been replaced by a regular file.
        EXPECT_EQ(fx::fileBytes(source), before) << output;
        EXPECT_TRUE(fs::is_symlink(dir / "link.jpg"));
    }
}

// For a rich JPEG under both copy modes and for a PNG, compose from the file's bytes followed by
// place must match stamp from the file.
TEST(Stamper, ComposesFromTheBytesAloneWhatItStampsFromTheFile) {
    namespace fx = orvane::test;
    TempDir dir;
    fx::writeRichJpeg(dir / "rich.jpg");
    fx::writeFlat(dir / "flat.png", 40, 30, {10, 20, 30});
    auto mark = markFile(dir, fx::rectangleSvg(10, 10));
    const struct {
        const char* photo;
        orvane::JpegCopies copies;
    } cases[] = {
        {"rich.jpg", orvane::JpegCopies::keepOriginal},
        {"rich.jpg", orvane::JpegCopies::reencode},
        {"flat.png", orvane::JpegCopies::keepOriginal},
    };
    // Numbered folders keep each case's two outputs apart.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.photo);
        const std::string bytes = fx::fileBytes(dir / c.photo);
        const auto photo = orvane::PhotoBytes::of({bytes.begin(), bytes.end()}, dir / c.photo);
        // The order names a photo that is nowhere on disk, and a folder that is not there yet.
        const fs::path out = dir / std::to_string(++n);
        orvane::CopyOrder order{.photo = dir / "nowhere" / c.photo,
                                .output = out / "composed.jpg",
                                .placement = placed(0.4, 0.6, 30, 0.8, MarkColor::automatic),
                                .jpegCopies = c.copies};
        // Composing touches no disk: the output folder still does not exist afterwards. place
        // therefore needs the folder created first, and it returns the output path it wrote.
        const stamping::ComposedCopy copy = stamping::compose(order, photo, *mark);
        EXPECT_FALSE(fs::exists(out));
        fs::create_directories(out);
        EXPECT_EQ(stamping::place(order, copy), out / "composed.jpg");

        // The same order, now read from the real file, writes to a sibling name in the same
        // folder.
        order.photo = dir / c.photo;
        order.output = out / "stamped.jpg";
        stamping::stamp(order, *mark);
        EXPECT_GT(copy.size(), 0u);
        EXPECT_EQ(fx::fileBytes(out / "composed.jpg"), fx::fileBytes(out / "stamped.jpg"));
    }

    // What is not a photo is refused in the sentence of the order's photo.
    try {
        // Two bytes that are no image give cannotRead, and the error's path is the order's photo,
        // the same path handed to PhotoBytes::of.
        stamping::compose({.photo = dir / "nowhere/a.jpg", .output = dir / "a.jpg"},
                          orvane::PhotoBytes::of({'n', 'o'}, dir / "nowhere/a.jpg"), *mark);
        ADD_FAILURE() << "composed a copy of no photo";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.kind(), ExportError::Kind::cannotRead);
        EXPECT_EQ(error.path(), dir / "nowhere/a.jpg");
    }
}
