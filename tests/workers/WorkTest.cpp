#include "workers/Work.h"

#include "engine/mark/Mark.h"
#include "engine/photo/PhotoReader.h"
#include "engine/stamping/Stamper.h"
#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

// The program's side of the tasks, with the installed worker: what comes back from a worker is
// what the engine makes in the program itself, and what no worker can read is one sentence.
namespace orvane::workers {
namespace {

namespace fs = std::filesystem;
namespace fx = orvane::test;
using orvane::test::TempDir;

// The installed worker; without Landlock it loads everything before it shuts itself in, as on
// a kernel that has none.
PoolOptions installed(bool landlock = true) {
    PoolOptions options = workerOptions(1);
    options.program = ORVANE_WORKER_PROGRAM;
    options.landlock = landlock;
    return options;
}

bool samePixels(const Bitmap& a, const Bitmap& b) {
    if (a.width != b.width || a.height != b.height || a.channels != b.channels) {
        return false;
    }
    for (int y = 0; y < a.height; ++y) {
        if (std::memcmp(a.row(y), b.row(y), std::size_t(a.width * a.channels)) != 0) {
            return false;
        }
    }
    return true;
}

TEST(ContainedWork, ReadsEveryKindOfPhotoAsTheEngineDoes) {
    TempDir dir;
    const std::vector<fs::path> photos = {fx::writeRichJpeg(dir / "turned.jpg", 300, 200).file,
                                          dir / "flat.png", dir / "flat.tif", dir / "phone.heic"};
    fx::writeFlat(dir / "flat.png", 64, 48, {10, 200, 30});
    fx::writeFlat(dir / "flat.tif", 64, 48, {200, 10, 30});
    fx::writeHeic(dir / "phone.heic", 64, 48);
    for (const bool landlock : {true, false}) {
        Pool pool(installed(landlock));
        for (const fs::path& photo : photos) {
            SCOPED_TRACE(photo.filename().string() + (landlock ? "" : " without Landlock"));
            const PhotoReading reading = readPhoto(pool, photo, 120);
            EXPECT_EQ(reading.info, photo::info(photo));
            const auto local = photo::preview(photo, 120);
            ASSERT_TRUE(reading.preview && local);
            EXPECT_TRUE(samePixels(*reading.preview, *local));
        }
    }
    Pool pool(installed());
    // Nothing to read, and not a photo at all: absent, as in the program.
    dir.write("notes.jpg", "words, not a photo");
    fs::create_directory(dir / "folder.jpg");
    for (const char* name : {"notes.jpg", "folder.jpg", "missing.jpg"}) {
        const PhotoReading reading = readPhoto(pool, dir / name, 120);
        EXPECT_FALSE(reading.info || reading.preview) << name;
    }
    EXPECT_EQ(pool.started(), 1u);
}

TEST(ContainedWork, DrawsTheMarkAsTheEngineDoes) {
    TempDir dir;
    const std::string ring = R"(<circle cx="15" cy="15" r="10" fill="none" stroke="#fff" )"
                             R"(stroke-width="4"/>)";
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="60" height="30">)";
    dir.write("ring.svg", svg + ring + "</svg>");
    // Text is drawn with the fonts the worker may still read, which takes Landlock: without
    // it the worker can open no file at all.
    dir.write("text.svg", svg + ring +
                              R"(<text x="30" y="24" font-size="20" font-family="sans-serif" )"
                              R"(fill="#fff">A</text></svg>)");
    const struct {
        bool landlock;
        const char* mark;
    } cases[] = {{true, "ring.svg"}, {true, "text.svg"}, {false, "ring.svg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mark) + (c.landlock ? " with Landlock" : " without Landlock"));
        const Mark local(dir / c.mark);
        Pool pool(installed(c.landlock));
        const MarkReading read = readMark(pool, dir / c.mark);
        ASSERT_TRUE(read.mark) << read.problem;
        EXPECT_EQ(read.mark->aspect, local.facts().aspect);
        EXPECT_EQ(read.mark->supportsColor, local.facts().supportsColor);
        for (const MarkColor color : {MarkColor::white, MarkColor::black}) {
            const auto raster = drawMark(pool, *read.mark, color, {121.5, 60.75});
            const MarkRaster want = local.image(color)->rasterize({0, 0, 121.5, 60.75});
            ASSERT_TRUE(raster);
            EXPECT_EQ(raster->x, want.x);
            EXPECT_EQ(raster->y, want.y);
            EXPECT_TRUE(samePixels(raster->pixels, want.pixels));
        }
    }
}

// Marks that end the library that parses them, recreated from the faults' descriptions, and
// bytes that are no SVG: each is the mark's sentence, and the next mark is read.
TEST(ContainedWork, AMarkThatEndsItsWorkerIsOneSentence) {
    TempDir dir;
    const std::vector<std::pair<std::string, std::string>> marks = {
        {"private-language.svg",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" xml:lang="x-a">)"
         R"(<style>rect:lang(x-b) { fill: red }</style><rect width="5" height="5"/></svg>)"},
        {"empty-tile.svg",
         R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><filter id="f">)"
         R"(<feFlood flood-color="red" width="0" height="0" result="a"/><feTile in="a"/>)"
         R"svg(</filter><rect width="5" height="5" filter="url(#f)"/></svg>)svg"},
        {"words.svg", "just words"},
    };
    dir.write("good.svg", fx::rectangleSvg(30, 10));
    Pool pool(installed());
    for (const auto& [name, svg] : marks) {
        dir.write(name, svg);
        const MarkReading read = readMark(pool, dir / name);
        EXPECT_FALSE(read.mark);
        EXPECT_EQ(read.problem, "Could not read " + name + " as an SVG.");
        EXPECT_TRUE(readMark(pool, dir / "good.svg").mark) << "after " << name;
    }
    EXPECT_EQ(readMark(pool, dir / "none.svg").problem.find("none.svg") != std::string::npos, true);
}

TEST(ContainedWork, WritesTheCopyTheEngineWrites) {
    TempDir dir;
    fs::create_directories(dir / "out");
    fx::writeRichJpeg(dir / "turned.jpg", 300, 200);
    fx::writeFlat(dir / "flat.png", 64, 48, {10, 200, 30});
    dir.write("mark.svg", fx::rectangleSvg(30, 10));
    Pool pool(installed());
    const MarkReading read = readMark(pool, dir / "mark.svg");
    ASSERT_TRUE(read.mark);
    Mark local(dir / "mark.svg");
    for (const char* name : {"turned.jpg", "flat.png"}) {
        for (const JpegCopies copies : {JpegCopies::keepOriginal, JpegCopies::reencode}) {
            CopyOrder order{.photo = dir / name, .output = dir / "out" / name};
            order.jpegCopies = copies;
            const run::CopyOutcome outcome = writeCopy(pool, order, *read.mark);
            ASSERT_EQ(outcome.failure, "");
            EXPECT_EQ(outcome.written, order.output);
            const std::string contained = fx::fileBytes(order.output);
            order.output = dir / "out" / ("local-" + std::string(name));
            stamping::stamp(order, local);
            EXPECT_EQ(contained, fx::fileBytes(order.output)) << name;
        }
    }
    // Its own source, and a photo no decoder reads: the engine's sentences, and no file.
    const CopyOrder onto{.photo = dir / "flat.png", .output = dir / "flat.png"};
    EXPECT_EQ(writeCopy(pool, onto, *read.mark).failure, "Could not write flat.png.");
    dir.write("notes.jpg", "words, not a photo");
    const CopyOrder notes{.photo = dir / "notes.jpg", .output = dir / "out" / "notes.jpg"};
    EXPECT_EQ(writeCopy(pool, notes, *read.mark).failure, "Could not read notes.jpg.");
    EXPECT_FALSE(fs::exists(dir / "out" / "notes.jpg"));
}

} // namespace
} // namespace orvane::workers
