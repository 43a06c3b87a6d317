/*
 * Runs the built orvane-stamp program as a user would, through sh in a temporary folder, and
 * checks its exit status, its exact output and error sentences, and the files it leaves. runTool
 * builds one quoted shell command, sends the program's streams to two files and reads them back;
 * snapshots of the photo folder taken before a run prove afterwards that sources were not touched.
 * runGuarded bounds time and memory for inputs that could hang or exhaust the program, and
 * sentencesIn drops sanitizer reports so the tool's own lines compare exactly. Status 2 is
 * expected for runs refused before starting, 1 for runs where some photos failed, 0 for clean
 * runs.
 */
#include "tools/orvane-stamp/StampRun.h"

#include "support/HostileFixtures.h"
#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vips/vips8>

namespace fs = std::filesystem;
namespace tool = orvane::stamptool;
using orvane::test::TempDir;

namespace {

struct Outcome {
    // Stays -1 unless the program exited normally.
    int status = -1;
    std::string out;
    std::string err;
};

// Single quotes make the shell pass the text as one word with nothing expanded; each embedded
// quote closes the quoting, adds an escaped quote and reopens, so it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// Runs the built program (or `program`) in `dir` with `arguments`; `prefix` goes before it in
// the shell, and `wrapper` is the command that runs it.
Outcome runTool(const TempDir& dir, const std::vector<std::string>& arguments,
                const std::string& prefix = "", const std::string& wrapper = "",
                const std::string& program = ORVANE_STAMP_PROGRAM) {
    // exec replaces the shell with the wrapper or program, so the status is theirs; the prefix
    // runs first in that shell, which is how ulimits, a trap and environment assignments reach the
    // program.
    std::string command = "cd " + shellQuoted(dir.path().string()) + " && " + prefix + "exec " +
                          wrapper + shellQuoted(program);
    for (const auto& a : arguments) {
        command += " " + shellQuoted(a);
    }
    // The streams go to dot-files in `dir`, outside the photo folders the tests snapshot, and are
    // removed after reading so the next run starts without them.
    const fs::path out = dir / ".stdout";
    const fs::path err = dir / ".stderr";
    command += " >" + shellQuoted(out.string()) + " 2>" + shellQuoted(err.string());
    const int raw = std::system(("sh -c " + shellQuoted(command)).c_str());
    Outcome outcome;
    // A status from a signal rather than an exit reports -1.
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = orvane::test::fileBytes(out);
    outcome.err = orvane::test::fileBytes(err);
    fs::remove(out);
    fs::remove(err);
    return outcome;
}

// Every file under `folder` with its bytes, to prove that sources are left alone.
std::map<std::string, std::string> contents(const fs::path& folder) {
    // Only regular files directly in the folder are read; subfolders are not walked, so Trip/sub
    // is never part of a snapshot.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[entry.path().filename().string()] = orvane::test::fileBytes(entry.path());
        }
    }
    return files;
}

double luminanceAt(const fs::path& file, int x, int y) {
    // getpoint gives one value per band; the file must have at least three.
    const auto p = vips::VImage::new_from_file(file.c_str()).getpoint(x, y);
    // Rec. 709 luma weights summing to 1, so white reads about 255 and black about 0.
    return 0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2];
}

// A white 30 by 10 rectangle shared by every test.
const std::string mark = orvane::test::rectangleSvg(30, 10);

#if defined(__SANITIZE_ADDRESS__)
// GCC defines __SANITIZE_ADDRESS__ under the address sanitizer, Clang reports it through
// __has_feature; any other compiler counts as unsanitized.
constexpr bool addressSanitized = true;
#elif defined(__has_feature)
constexpr bool addressSanitized = __has_feature(address_sanitizer);
#else
constexpr bool addressSanitized = false;
#endif

// Where a fault would hang or eat the machine, the run is stopped instead: a few gigabytes of
// address space and two minutes are far more than any of these runs needs. (The address
// sanitizer reserves terabytes of address space up front, so there only the time is bounded.)
Outcome runGuarded(const TempDir& dir, const std::vector<std::string>& arguments) {
    // ulimit -v counts kilobytes, so 6000000 is about 6 GB of address space; timeout sends an
    // uncatchable KILL after 120 seconds.
    return runTool(dir, arguments, addressSanitized ? "" : "ulimit -v 6000000; ",
                   "timeout -s KILL 120 ");
}

// Sorted, because parallel workers report in no fixed order; a last line without a newline still
// counts.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        found.push_back(line);
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The tool's own lines, sorted. A sanitizer build's workers keep their error stream for their
// reports, which are left out here.
std::vector<std::string> sentencesIn(const std::string& errors) {
    std::vector<std::string> said = lines(errors);
    if (addressSanitized) {
        // Every failure sentence these tests compare contains "Could not", so under the sanitizer
        // only such lines are kept.
        std::erase_if(said, [](const std::string& line) {
            return line.find("Could not") == std::string::npos;
        });
    }
    return said;
}

} // namespace

// Each refused run must exit 2, write nothing to standard output and leave the folder untouched,
// whether its arguments fail to parse or the engine refuses the run.
TEST(StampTool, RefusesBadUsageAndRunsThatCannotStart) {
    TempDir dir;
    fs::create_directories(dir / "Trip");
    fs::create_directories(dir / "Empty");
    orvane::test::writeFlat(dir / "Trip" / "a.png", 40, 30, {10, 20, 30});
    dir.write("Empty/notes.txt", "not a photo");
    dir.write("mark.svg", mark);
    dir.write("text.svg", "just words");
    const auto before = contents(dir / "Trip");

    const std::string usage = "Usage: orvane-stamp";
    const std::string badPattern =
        "The filename pattern needs {name} or {n}, or every photo would get the same name.\n";
    const std::string samePlace = "The output folder is the photo folder itself, which would "
                                  "overwrite the originals. Choose another.\n";
    // Each case gives an exact error text or, when `err` is empty, a prefix the error must start
    // with.
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string err;       // exact, unless empty
        std::string errStarts; // or how it starts
    } cases[] = {
        {{}, 2, "", "orvane-stamp: --mark is required\n\n" + usage},
        {{"--mark", "mark.svg"}, 2, "", "orvane-stamp: the photo folder is missing"},
        {{"--mark", "mark.svg", "--jobs", "0", "Trip"}, 2, "", "orvane-stamp: --jobs"},
        {{"--mark", "mark.svg", "--clash", "skip", "Trip"}, 2, "", "orvane-stamp: --clash"},
        {{"--mark", "mark.svg", "--placement", R"({"centerX":0.5})", "Trip"},
         2,
         "",
         "orvane-stamp: --placement"},
        {{"--mark", "mark.svg", "--frobnicate", "Trip"}, 2, "", "orvane-stamp: unknown option"},
        // The run's checks and their sentences are the engine's; these show they reach the
        // terminal with the setup status, from arguments in either form.
        {{"--mark", "text.svg", "--pattern", "{date}", "Empty"},
         2,
         "Could not read text.svg as an SVG.\n",
         ""},
        {{"--mark", "missing.svg", "Empty"}, 2, "missing.svg: No such file or directory\n", ""},
        {{"--mark=mark.svg", "--pattern={N}", "Trip"}, 2, badPattern, ""},
        {{"--mark=mark.svg", "--output=Trip/sub/..", "Trip/"}, 2, samePlace, ""},
    };
    for (const auto& c : cases) {
        const Outcome outcome = runTool(dir, c.arguments);
        std::string shown;
        for (const auto& a : c.arguments) {
            shown += a + " ";
        }
        EXPECT_EQ(outcome.status, c.status) << shown << outcome.err;
        if (!c.err.empty()) {
            EXPECT_EQ(outcome.err, c.err) << shown;
        } else {
            // rfind at position 0 only matches at the start, so this is a starts-with check.
            EXPECT_EQ(outcome.err.rfind(c.errStarts, 0), 0u) << shown << "\n" << outcome.err;
        }
        EXPECT_EQ(outcome.out, "") << shown;
    }
    // --help is the one successful case: usage on standard output, status 0, no errors.
    const Outcome help = runTool(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");

    // No refused run may create the default output folder, the photo folder's name plus "
    // watermarked".
    EXPECT_FALSE(fs::exists(dir / "Trip watermarked"));
    EXPECT_EQ(contents(dir / "Trip"), before);
}

TEST(StampTool, StampsAFolderAndGoesOnPastFailures) {
    namespace fx = orvane::test;
    TempDir dir;
    fs::create_directories(dir / "Trip");
    // a.png and a.tif both become a.jpg, so the second copy written takes "a 2.jpg"; notes.txt is
    // neither counted nor reported, and bad.jpg fails alone.
    fx::writeFlat(dir / "Trip" / "a.png", 100, 80, {0, 0, 0});
    fx::writeFlat(dir / "Trip" / "a.tif", 100, 80, {255, 255, 255});
    fx::writeRichJpeg(dir / "Trip" / "IMG_2.jpg", 300, 200);
    dir.write("Trip/bad.jpg", "not a picture");
    dir.write("Trip/notes.txt", "ignored");
    dir.write("mark.svg", mark);
    const auto before = contents(dir / "Trip");
    const fs::path out = dir / "Trip watermarked";

    const Outcome first = runTool(dir, {"--mark", "mark.svg", "--jobs", "2", "Trip"});
    // One unreadable photo makes the status 1, yet the three others are still written and counted.
    EXPECT_EQ(first.status, 1);
    EXPECT_EQ(first.err, "bad.jpg: Could not read bad.jpg.\n");
    EXPECT_EQ(first.out, "Wrote 3 copies to " + out.string() + "\n");
    EXPECT_EQ(orvane::test::namesIn(out),
              (std::vector<std::string>{"IMG_2.jpg", "a 2.jpg", "a.jpg"}));
    // Auto colour: white over the black photo, black over the white one.
    EXPECT_GT(luminanceAt(out / "a.jpg", 84, 74), 150);
    EXPECT_LT(luminanceAt(out / "a 2.jpg", 84, 74), 100);
    // (20, 20) lies outside the mark, so the black photo stays black there.
    EXPECT_LT(luminanceAt(out / "a.jpg", 20, 20), 5);

    // keepBoth keeps every earlier copy and gives each new one the next free numbered name: a.jpg
    // and a 2.jpg exist, so the new a copies become a 3 and a 4; --quiet drops the summary but not
    // the error.
    const Outcome again = runTool(
        dir, {"--mark", "mark.svg", "--clash", "keepBoth", "--quiet", "--jobs", "1", "Trip"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "bad.jpg: Could not read bad.jpg.\n");
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(orvane::test::namesIn(out),
              (std::vector<std::string>{"IMG_2 2.jpg", "IMG_2.jpg", "a 2.jpg", "a 3.jpg", "a 4.jpg",
                                        "a.jpg"}));

    EXPECT_EQ(contents(dir / "Trip"), before);

    fs::remove(dir / "Trip" / "bad.jpg");
    const auto good = contents(dir / "Trip");
    // Missing levels of Elsewhere/deep are created; {n} numbers copies with two digits, and the
    // placement centres the mark, so (50, 40) is the middle of each 100 by 80 photo.
    const Outcome clean =
        runTool(dir, {"--mark", "mark.svg", "--output", "Elsewhere/deep", "--placement",
                      R"({"centerX":0.5,"centerY":0.5,"opacity":1,)"
                      R"("sizePercent":50,"color":"invert"})",
                      "--pattern", "{n} {name}", "Trip"});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.err, "");
    EXPECT_EQ(clean.out, "Wrote 3 copies to " + (dir / "Elsewhere" / "deep").string() + "\n");
    EXPECT_EQ(orvane::test::namesIn(dir / "Elsewhere" / "deep"),
              (std::vector<std::string>{"01 a.jpg", "02 a.jpg", "03 IMG_2.jpg"}));
    // Inverted: white over black, black over white.
    EXPECT_GT(luminanceAt(dir / "Elsewhere" / "deep" / "01 a.jpg", 50, 40), 240);
    EXPECT_LT(luminanceAt(dir / "Elsewhere" / "deep" / "02 a.jpg", 50, 40), 15);

    EXPECT_EQ(contents(dir / "Trip"), good);
}

TEST(StampTool, JpegCopiesKeepThePhotosCompressionUnlessAskedToReencode) {
    namespace fx = orvane::test;
    TempDir dir;
    fs::create_directories(dir / "Trip");
    fx::writePhoto(fx::photoLike(256, 192), dir / "Trip" / "a.jpg", {.quality = 90});
    dir.write("mark.svg", mark);
    ASSERT_EQ(runTool(dir, {"--mark", "mark.svg", "--quiet", "--output", "Kept", "Trip"}).status,
              0);
    ASSERT_EQ(
        runTool(dir, {"--mark", "mark.svg", "--quiet", "--reencode", "--output", "Fresh", "Trip"})
            .status,
        0);
    // Far from the mark, a kept copy decodes to the photo's very pixels; a fresh one does not.
    const auto changedCorner = [&](const fs::path& copy) {
        // Only the top-left 64 by 64 block, away from the mark, is compared; a maximum difference
        // of 0 means every pixel there decodes identically.
        const vips::VImage a =
            vips::VImage::new_from_file((dir / "Trip" / "a.jpg").c_str()).crop(0, 0, 64, 64);
        const vips::VImage b = vips::VImage::new_from_file(copy.c_str()).crop(0, 0, 64, 64);
        return (a - b).abs().max();
    };
    EXPECT_EQ(changedCorner(dir / "Kept" / "a.jpg"), 0);
    EXPECT_GT(changedCorner(dir / "Fresh" / "a.jpg"), 0);
}

TEST(StampTool, AFailedWriteKeepsTheEarlierCopyAndLeavesNothingBehind) {
    TempDir dir;
    fs::create_directories(dir / "Trip");
    fs::create_directories(dir / "Trip watermarked");
    // Noise in the first band compresses badly, so the JPEG copy needs more than the file-size
    // limit set below allows.
    vips::VImage::gaussnoise(800, 600)
        .cast(VIPS_FORMAT_UCHAR)
        .bandjoin_const({128, 128})
        .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .write_to_file((dir / "Trip" / "big.png").c_str());
    dir.write("Trip watermarked/big.jpg", "an earlier good copy");
    dir.write("mark.svg", mark);
    const auto before = contents(dir / "Trip");

    // Files may grow to 32 KB only; the copy needs more, so its write fails part way.
    const Outcome outcome =
        runTool(dir, {"--mark", "mark.svg", "Trip"}, "trap '' XFSZ; ulimit -f 64; ");

    // ulimit -f counts 512-byte blocks and the ignored SIGXFSZ turns the over-limit write into an
    // error instead of a kill; big.png fails naming the copy it could not write, the earlier file
    // keeps its bytes and nothing else is left beside it.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "big.png: Could not write big.jpg.\n");
    EXPECT_EQ(outcome.out, "Wrote 0 copies to " + (dir / "Trip watermarked").string() + "\n");
    EXPECT_EQ(orvane::test::fileBytes(dir / "Trip watermarked" / "big.jpg"),
              "an earlier good copy");
    EXPECT_EQ(orvane::test::namesIn(dir / "Trip watermarked"), std::vector<std::string>{"big.jpg"});
    EXPECT_EQ(contents(dir / "Trip"), before);
}

TEST(StampTool, HostilePhotosGetTheirSentenceWhileTheRunGoesOn) {
    namespace fx = orvane::test;
    TempDir dir;
    fs::create_directories(dir / "Trip");
    const auto put = [&](const std::string& name, const std::string& bytes) {
        dir.write("Trip/" + name, bytes);
    };
    // Each hostile fixture must fail with its own sentence without stopping the run.
    put("bomb.jpg", fx::jpegClaiming(65000, 65000));
    put("bomb.png", fx::pngClaiming(100000, 100000));
    put("strips.tif", fx::tiffWithStrips(1, 4'000'000));
    put("photo.png", fx::svgShowingLocalFile("sub/secret.png"));
    put("net.jpg", fx::ppm(8, 8));
    fs::create_directories(dir / "Trip" / "sub");
    fx::writeFlat(dir / "Trip" / "sub" / "secret.png", 64, 64, {0, 255, 0});
    // A 30000 by 3 photo, extreme only in shape, must still be stamped.
    fx::writeFlat(dir / "Trip" / "wide.jpg", 30000, 3, {90, 90, 90});
    fx::writeFlat(dir / "Trip" / "good.jpg", 120, 80, {90, 90, 90});
    dir.write("mark.svg", mark);
    const auto before = contents(dir / "Trip");

    // Auto colour reads a preview of every photo too.
    const Outcome outcome = runGuarded(dir, {"--mark", "mark.svg", "--quiet", "Trip"});
    // runGuarded bounds the run, so a file that hung or exhausted memory would end the run instead
    // of the test.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(lines(outcome.err), (std::vector<std::string>{
                                      "bomb.jpg: Could not read bomb.jpg.",
                                      "bomb.png: Could not read bomb.png.",
                                      "net.jpg: Could not read net.jpg.",
                                      "photo.png: Could not read photo.png.",
                                      "strips.tif: Could not read strips.tif.",
                                  }));
    EXPECT_EQ(orvane::test::namesIn(dir / "Trip watermarked"),
              (std::vector<std::string>{"good.jpg", "wide.jpg"}));
    EXPECT_EQ(contents(dir / "Trip"), before);
}

TEST(StampTool, MarksThatCannotBeReadInBoundedTimeAndMemoryStopTheRunAtOnce) {
    TempDir dir;
    fs::create_directories(dir / "Trip");
    orvane::test::writeFlat(dir / "Trip" / "a.jpg", 60, 40, {90, 90, 90});
    // A FIFO with no writer blocks whoever opens it for reading, /dev/zero and /dev/urandom never
    // end, and the last mark holds a million segments; each must be refused with status 2 before
    // any copy.
    ASSERT_EQ(::mkfifo((dir / "pipe.svg").c_str(), 0600), 0);
    dir.write("segments.svg", orvane::test::svgWithSegments(1'000'000));
    for (const std::string file : {"pipe.svg", "/dev/zero", "/dev/urandom", "segments.svg"}) {
        const Outcome outcome = runGuarded(dir, {"--mark", file, "Trip"});
        EXPECT_EQ(outcome.status, 2) << file;
        // Only the file name is reported, so /dev/zero gives "Could not read zero as an SVG."
        EXPECT_EQ(outcome.err,
                  "Could not read " + fs::path(file).filename().string() + " as an SVG.\n");
    }
    EXPECT_FALSE(fs::exists(dir / "Trip watermarked"));
}

TEST(StampTool, TwoRunsKeepingBothIntoOneFolderLoseNothing) {
    TempDir dir;
    fs::create_directories(dir / "Trip");
    for (int i = 1; i <= 12; ++i) {
        orvane::test::writeFlat(dir / "Trip" / ("img" + std::to_string(i) + ".jpg"), 160, 120,
                                {90, 90, 90});
    }
    dir.write("mark.svg", mark);
    // The first run takes all 12 plain names, so both later runs must find free numbered ones.
    ASSERT_EQ(runTool(dir, {"--mark", "mark.svg", "--quiet", "Trip"}).status, 0);

    // Both plan the same free names; whichever finishes a copy second takes the next one.
    const std::string run = shellQuoted(ORVANE_STAMP_PROGRAM) +
                            " --mark mark.svg --clash keepBoth --quiet --jobs 2 Trip";
    // Both runs start in the background; the subshell waits for each in turn and exits 0 only if
    // both exited 0.
    const std::string both = "cd " + shellQuoted(dir.path().string()) + " && (" + run +
                             " & a=$!; " + run + " & b=$!; wait $a && wait $b)";
    EXPECT_EQ(std::system(("sh -c " + shellQuoted(both)).c_str()), 0);
    // 12 first copies plus 12 from each concurrent run: 36 names, so neither run overwrote the
    // other's copy.
    EXPECT_EQ(orvane::test::namesIn(dir / "Trip watermarked").size(), 36u);
}

TEST(StampTool, WithoutItsCodecsModuleJpegsAreStampedAndOtherPhotosGetOneSentence) {
    namespace fx = orvane::test;
    TempDir dir;
    fs::create_directories(dir / "Trip");
    fx::writeRichJpeg(dir / "Trip" / "rich.jpg", 300, 200);
    fx::writeFlat(dir / "Trip" / "grey.jpg", 64, 48, {90});
    fx::writeCmykJpeg(dir / "Trip" / "cmyk.jpg", 64, 48, {200, 60, 40});
    fx::writeFlat(dir / "Trip" / "flat.png", 64, 48, {0, 0, 0});
    fx::writeFlat(dir / "Trip" / "flat.tif", 64, 48, {0, 0, 0});
    fx::writeHeic(dir / "Trip" / "phone.heic", 64, 48);
    dir.write("mark.svg", mark);
    // The program and its worker alone in a folder of their own: no lib/orvane beside it.
    fs::create_directories(dir / "alone" / "bin");
    const fs::path alone = dir / "alone" / "bin" / "orvane-stamp";
    // Copied beside nothing but its worker, the program has none of the modules it would find next
    // to the built one.
    fs::copy_file(ORVANE_STAMP_PROGRAM, alone);
    fs::copy_file(fs::path(ORVANE_STAMP_PROGRAM).parent_path() / "orvane-worker",
                  alone.parent_path() / "orvane-worker");

    const Outcome outcome = runTool(dir, {"--mark", "mark.svg", "--quiet", "Trip"}, "", "", alone);
    // Only the plain JPEGs grey.jpg and rich.jpg are stamped; the CMYK JPEG, PNG, TIFF and HEIC
    // each get the decoder sentence and the status is 1.
    EXPECT_EQ(outcome.status, 1);
    const std::string missing = ": its decoder is not installed.";
    EXPECT_EQ(lines(outcome.err), (std::vector<std::string>{
                                      "cmyk.jpg: Could not read cmyk.jpg" + missing,
                                      "flat.png: Could not read flat.png" + missing,
                                      "flat.tif: Could not read flat.tif" + missing,
                                      "phone.heic: Could not read phone.heic" + missing,
                                  }));
    EXPECT_EQ(orvane::test::namesIn(dir / "Trip watermarked"),
              (std::vector<std::string>{"grey.jpg", "rich.jpg"}));
    // Turned upright by the orientation the JPEG's header gives, without libvips.
    const auto copy = vips::VImage::new_from_file((dir / "Trip watermarked" / "rich.jpg").c_str());
    // writeRichJpeg stores 300 by 200 with orientation 6, so the upright copy is 200 wide and 300
    // tall.
    EXPECT_EQ(copy.width(), 200);
    EXPECT_EQ(copy.height(), 300);
}

// Every way a worker can fail costs the photo it was reading, with its sentence: the worker is
// replaced, the run goes on, the original is untouched and no partial copy is left.
TEST(StampTool, AWorkerThatFailsCostsOnlyItsPhoto) {
    // Each name becomes a photo; with ORVANE_WORKER pointing at the trial worker, only fine.png
    // may be stamped and each trial photo must cost exactly its own sentence.
    std::vector<std::string> trials = {"trial-abort", "trial-segfault", "trial-loop", "trial-open"};
    // Under the address sanitizer the worker has no address-space limit to stop it.
    if (!addressSanitized) {
        trials.push_back("trial-allocate");
    }
    TempDir dir;
    fs::create_directories(dir / "Trip");
    orvane::test::writeFlat(dir / "Trip" / "fine.png", 64, 48, {20, 40, 60});
    for (const auto& trial : trials) {
        orvane::test::writeFlat(dir / "Trip" / (trial + ".png"), 64, 48, {20, 40, 60});
    }
    dir.write("mark.svg", mark);
    const auto before = contents(dir / "Trip");

    const Outcome outcome =
        runTool(dir, {"--mark", "mark.svg", "--quiet", "--jobs", "2", "Trip"},
                "ORVANE_WORKER=" + shellQuoted(ORVANE_TRIAL_WORKER_PROGRAM) + " ");
    EXPECT_EQ(outcome.status, 1);
    std::vector<std::string> sentences;
    for (const auto& trial : trials) {
        sentences.push_back(trial + ".png: Could not read " + trial + ".png.");
    }
    std::sort(sentences.begin(), sentences.end());
    // Sorted expected sentences match the sorted lines that sentencesIn keeps, whatever order the
    // two workers reported in.
    EXPECT_EQ(sentencesIn(outcome.err), sentences);
    EXPECT_EQ(orvane::test::namesIn(dir / "Trip watermarked"),
              std::vector<std::string>{"fine.jpg"});
    EXPECT_EQ(contents(dir / "Trip"), before);

    // A mark whose worker fails stops the run before it starts, with the mark's sentence.
    dir.write("trial-abort.svg", mark);
    const Outcome markFailed =
        runTool(dir, {"--mark", "trial-abort.svg", "--quiet", "Trip"},
                "ORVANE_WORKER=" + shellQuoted(ORVANE_TRIAL_WORKER_PROGRAM) + " ");
    // A worker failing while reading the mark ends the run with the setup status 2 and the mark's
    // sentence alone.
    EXPECT_EQ(markFailed.status, 2);
    EXPECT_EQ(sentencesIn(markFailed.err),
              std::vector<std::string>{"Could not read trial-abort.svg as an SVG."});
}
