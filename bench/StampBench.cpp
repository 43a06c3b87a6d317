// Stamping one copy, measured against other programs doing the same job, side by side in one
// run: CPU time, wall time and peak memory of each as a child process (orvane-stamp over a
// folder of that one photo); the same stamps inside this process, as the app makes them; and
// the batch tool with one and two workers.
//
//   bench_stamp [N | --runs N] [--workdir DIR] [--no-batch]
//
// Inputs are generated once into the work folder: a 6000 by 4000 JPEG (quality 95, 4:2:2,
// orientation 6, Adobe RGB, EXIF with GPS and maker note, XMP, IPTC, thumbnail), the same
// picture upright in 4:2:0, a 4032 by 3024 HEIC, a 16-bit TIFF and an RGBA PNG of 6000 by 4000,
// and a 12000 by 8000 JPEG.

#include "StampBenchPhotos.h"
#include "engine/PlacementGeometry.h"
#include "engine/codecs/Vips.h"
#include "engine/mark/Mark.h"
#include "engine/stamping/Stamper.h"
#include "support/PhotoFixtures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>
#include <vips/vips8>

namespace fs = std::filesystem;
using vips::VImage;
using namespace orvane::bench;

namespace {

// The default placement on the upright photo, with the mark drawn white.
const orvane::Placement placement{0.84, 0.92, 0.7, 22, orvane::MarkColor::white};

// The mark written to mark.svg for every contender: a 300 by 100 viewBox filled white. Its aspect,
// read back through orvane::Mark, sizes the box the command-line peers rasterise to.
const char* markSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="100" viewBox="0 0 300 100">)"
    R"(<path fill="white" d="M10 90 L50 10 L90 90 Z M110 10 h40 a40 40 0 0 1 0 80 h-40 Z )"
    R"(M200 50 a40 40 0 1 0 80 0 a40 40 0 1 0 -80 0 Z M225 50 a15 15 0 1 1 30 0 )"
    R"(a15 15 0 1 1 -30 0 Z"/></svg>)";

// Resources taken by one run. Child runs fill all four fields from wait4 and the clock; in-process
// runs fill only cpu and wall, so their peak and status stay zero.
struct Usage {
    double cpu = 0;  // seconds, user + system
    double wall = 0; // seconds
    // Taken from ru_maxrss, which Linux reports in kilobytes, so 2,097,152 KB prints as 2048 MB.
    double peakMb = 0;
    // The child's exit code, or 128 plus the signal number when a signal ended it; 127 means execv
    // itself failed.
    int status = 0;
};

// Forks and execs argv[0] directly, with no PATH search, so callers pass a full path. wait4 both
// reaps the child and returns its rusage, so the CPU and peak figures belong to that child and not
// to this process. Wall time spans from before the fork to the reap.
Usage runChild(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) {
        // execv takes non-const char pointers but does not write through them. The strings in argv
        // outlive the exec, so these pointers stay valid.
        args.push_back(const_cast<char*>(a.c_str()));
    }
    // execv needs its argument array to end with a null pointer.
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(args[0], args.data());
        // Reached only if execv failed. _exit ends the forked copy without running this process's
        // exit handlers or flushing its copied stdio buffers, and 127 becomes the run's status.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // Options 0 make wait4 block until that pid has ended.
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    Usage u;
    // User plus system time, each timeval turned into seconds: 1 s and 250000 µs gives 1.25.
    u.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
            usage.ru_stime.tv_usec / 1e6;
    u.wall = std::chrono::duration<double>(end - start).count();
    u.peakMb = usage.ru_maxrss / 1024.0;
    // A death by signal reads as 128 plus the signal, e.g. SIGKILL (9) gives 137, which print then
    // shows as "[exit 137]".
    u.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return u;
}

// Runs the command through /bin/sh -c, so the peers' pipes, redirects and && chains run as one
// child, and its figures are the ones printed.
Usage shell(const std::string& command) {
    return runChild({"/bin/sh", "-c", command});
}

// The median run by CPU time.
double processCpuSeconds() {
    // CPU time of every thread of this process so far. The in-process runs take the difference of
    // two readings around one stamp.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Sorts copies by cpu alone and returns the middle element, so wall and peak come from that same
// run rather than being medians of their own. With 4 runs this is index 2, the upper of the two
// middle runs. Callers always pass at least one run.
Usage median(std::vector<Usage> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const Usage& a, const Usage& b) { return a.cpu < b.cpu; });
    return runs[runs.size() / 2];
}

// Single quotes keep a work folder containing spaces as one shell word.
std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// With a reference, adds cpu as a multiple of the floor, e.g. 3.0 s against 1.5 s prints 2.00x. A
// reference with zero cpu prints no ratio, which avoids dividing by zero.
void print(const std::string& name, const Usage& u, const Usage* reference = nullptr) {
    std::printf("  %-48s cpu %6.2f s  wall %6.2f s  peak %6.0f MB", name.c_str(), u.cpu, u.wall,
                u.peakMb);
    if (reference && reference->cpu > 0) {
        std::printf("  (%.2fx floor cpu)", u.cpu / reference->cpu);
    }
    if (u.status != 0) {
        std::printf("  [exit %d]", u.status);
    }
    std::printf("\n");
}

struct MarkBox {
    int x, y, width, height;
};

// Pixel box of the mark for a photo of the given size. The corner is truncated and the size
// rounded, so x 4870.9 becomes 4870 and width 1234.6 becomes 1235.
MarkBox markBox(double photoWidth, double photoHeight, double aspect) {
    const orvane::Rect r = orvane::geometry::markRect(placement, {photoWidth, photoHeight}, aspect);
    return {static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(std::lround(r.width)),
            static_cast<int>(std::lround(r.height))};
}

} // namespace

int main(int argc, char** argv) {
    // Child mode: main re-runs this binary this way to write one input and exit. Any kind not
    // listed here, "heic" included, writes the HEIC.
    if (argc == 4 && std::string(argv[1]) == "--generate") {
        orvane::ensureVipsStarted();
        const std::string kind = argv[2];
        kind == "jpeg"      ? writeBenchJpeg(argv[3])
        : kind == "upright" ? writeUprightJpeg(argv[3])
        : kind == "tiff16"  ? writeDeepTiff(argv[3])
        : kind == "png"     ? writeAlphaPng(argv[3])
        : kind == "large"   ? writeLargeJpeg(argv[3])
                            : writeBenchHeic(argv[3]);
        return 0;
    }
    // Defaults: three runs, batch on, and a work folder under the system temp directory. The
    // folder is reused between invocations, so generated inputs are kept.
    int runs = 3;
    bool batch = true;
    fs::path work = fs::temp_directory_path() / "orvane-bench-stamp";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            // Clamped to at least 1 so median always has an element; atoi gives 0 for text that is
            // not a number, which then becomes 1.
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--workdir" && i + 1 < argc) {
            work = argv[++i];
        } else if (arg == "--no-batch") {
            batch = false;
        } else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos) {
            runs = std::max(1, std::atoi(arg.c_str())); // as scripts/bench.sh passes it

        } else {
            std::cerr << "usage: bench_stamp [N | --runs N] [--workdir DIR] [--no-batch]\n";
            return 2;
        }
    }
    // Linux's link to this binary, used to re-run it with --generate and to find orvane-stamp
    // beside it.
    const fs::path self = fs::canonical("/proc/self/exe");
    const fs::path tool = self.parent_path() / "orvane-stamp";
    fs::create_directories(work / "out");
    const fs::path jpeg = work / "portrait.jpg";
    const fs::path heic = work / "phone.heic";
    const fs::path upright = work / "upright.jpg";
    const fs::path markFile = work / "mark.svg";
    std::ofstream(markFile) << markSvg;
    // Inputs are made by a child process: a child's peak memory starts from its parent's
    // at the moment of forking, so this process stays small for the measurements.
    const fs::path deepTiff = work / "deep.tif";
    const fs::path alphaPng = work / "alpha.png";
    const fs::path large = work / "large.jpg";
    for (const auto& [kind, file] :
         {std::pair{"jpeg", jpeg}, std::pair{"heic", heic}, std::pair{"upright", upright},
          std::pair{"tiff16", deepTiff}, std::pair{"png", alphaPng}, std::pair{"large", large}}) {
        if (!fs::exists(file)) {
            std::cout << "Generating " << file << std::endl;
            // Written under a .partial name and renamed only on success, so an interrupted
            // generation leaves nothing that fs::exists would take as finished next time.
            const fs::path partial = file.string() + ".partial";
            if (runChild({self.string(), "--generate", kind, partial.string()}).status != 0) {
                std::cerr << "could not generate " << file << "\n";
                return 1;
            }
            fs::rename(partial, file);
        }
    }
    // One aspect shared by every markBox call, so each peer's raster matches the box the stamp
    // itself computes.
    const double aspect = orvane::Mark(markFile).facts().aspect;

    // Each contender runs once per round, round after round, so that a change in the machine's
    // load touches all of them alike; each gets the median of its runs.
    auto interleaved = [&](const std::vector<std::function<Usage()>>& contenders) {
        // One list of runs per contender. The medians come back in the same order as the
        // contenders, and the print calls index them by that order.
        std::vector<std::vector<Usage>> all(contenders.size());
        for (int i = 0; i < runs; ++i) {
            for (std::size_t c = 0; c < contenders.size(); ++c) {
                all[c].push_back(contenders[c]());
            }
        }
        std::vector<Usage> medians;
        for (const auto& runsOfOne : all) {
            medians.push_back(median(runsOfOne));
        }
        return medians;
    };

    // The whole process as a user runs it: the tool over a folder holding only this photo, its
    // copy written to out/<name>/.
    const std::string placementJson = placement.toJson().value_or("");
    // Gives each input a folder of its own under single/, named by its stem and copied once, and
    // runs the tool on it with one job. Output goes to out/<name>, which the size line later reads
    // back.
    const auto stampChild = [&](const fs::path& input, const char* name, bool reencode) {
        const fs::path folder = work / "single" / input.stem();
        if (!fs::exists(folder / input.filename())) {
            fs::create_directories(folder);
            fs::copy_file(input, folder / input.filename());
        }
        std::vector<std::string> argv{tool.string(),
                                      "--mark",
                                      markFile.string(),
                                      "--placement",
                                      placementJson,
                                      "--jobs",
                                      "1",
                                      "--quiet",
                                      "--output",
                                      (work / "out" / name).string()};
        if (reencode) {
            argv.push_back("--reencode");
        }
        argv.push_back(folder.string());
        return runChild(argv);
    };
    // Decode and re-encode at quality 95 with no mark: the baseline that the other rows' CPU
    // ratios refer to.
    const auto floorOf = [&](const fs::path& input, const std::string& options) {
        return shell("djpeg " + quoted(input) + " | cjpeg -quality 95 " + options + " > " +
                     quoted(work / "out" / "floor.jpg"));
    };
    // A lossless transform that copies every marker, with no decode or mark.
    const auto jpegtran = [&](const fs::path& input, const std::string& options) {
        return shell("jpegtran -copy all " + options + " " + quoted(input) + " > " +
                     quoted(work / "out" / "jpegtran.jpg"));
    };

    std::printf("Stamping one 6000x4000 JPEG stored upright (q95, 4:2:0), median of %d runs:\n",
                runs);
    // The four medians come back in this order, which the four print calls below follow.
    const std::vector<Usage> uprightRuns = interleaved({
        [&] { return floorOf(upright, ""); },
        [&] { return stampChild(upright, "kept", false); },
        [&] { return stampChild(upright, "fresh", true); },
        [&] { return jpegtran(upright, ""); },
    });
    print("floor: djpeg | cjpeg -quality 95", uprightRuns[0]);
    print("orvane stamp, keeping the original", uprightRuns[1], &uprightRuns[0]);
    print("orvane stamp --reencode", uprightRuns[2], &uprightRuns[0]);
    print("jpegtran -copy all", uprightRuns[3], &uprightRuns[0]);

    std::printf("\nStamping one 6000x4000 JPEG (orientation 6, q95, 4:2:2), median of %d runs:\n",
                runs);
    // The peers draw the same mark, rasterised at its box size, at the same place.
    const MarkBox box = markBox(jpegHeight, jpegWidth, aspect);
    // The box uses height and width swapped because orientation 6 shows the 6000 by 4000 photo as
    // 4000 wide by 6000 tall. The mark is rasterised to exactly that box.
    const std::string rasterise = "rsvg-convert -w " + std::to_string(box.width) + " -h " +
                                  std::to_string(box.height) + " " + quoted(markFile) + " -o " +
                                  quoted(work / "out" / "mark.png");
    const std::vector<Usage> jpegRuns = interleaved({
        [&] { return floorOf(jpeg, ""); },
        [&] { return stampChild(jpeg, "orvane", false); },
        [&] { return stampChild(jpeg, "orvane-fresh", true); },
        // The copy keeps the source's chroma detail (4:2:2 turned is 4:4:0), which cjpeg's
        // default 4:2:0 halves; this floor encodes as many chroma samples as the copy.
        [&] { return floorOf(jpeg, "-sample 2x1"); },
        [&] { return jpegtran(jpeg, "-rotate 90"); },
        [&] {
            // Turns the photo upright into a .v intermediate, composites the mark at the box
            // corner, saves at Q=95, then deletes the intermediate, so its disk work is part of
            // the measurement.
            return shell(
                rasterise + " && vips autorot " + quoted(jpeg) + " " +
                quoted(work / "out" / "upright.v") + " && vips composite2 " +
                quoted(work / "out" / "upright.v") + " " + quoted(work / "out" / "mark.png") + " " +
                quoted(work / "out" / "vips.jpg[Q=95]") + " over --x " + std::to_string(box.x) +
                " --y " + std::to_string(box.y) + " && rm " + quoted(work / "out" / "upright.v"));
        },
        [&] {
            // Scales the mark's alpha by 0.7 inside the parentheses before compositing it at the
            // box offset on the auto-oriented photo.
            return shell(rasterise + " && convert-im6.q16 " + quoted(jpeg) + " -auto-orient \\( " +
                         quoted(work / "out" / "mark.png") +
                         " -channel A -evaluate multiply 0.7 +channel \\) -geometry +" +
                         std::to_string(box.x) + "+" + std::to_string(box.y) +
                         " -composite -quality 95 " + quoted(work / "out" / "magick.jpg"));
        },
    });
    // Kept as the reference for the in-process orientation-6 rows as well.
    const Usage& floor = jpegRuns[0];
    print("floor: djpeg | cjpeg -quality 95", floor);
    print("orvane stamp, keeping the original", jpegRuns[1], &floor);
    print("orvane stamp --reencode", jpegRuns[2], &floor);
    print("floor keeping 4:2:2 chroma (cjpeg -sample 2x1)", jpegRuns[3], &floor);
    print("jpegtran -copy all -rotate 90", jpegRuns[4], &floor);
    print("vips autorot + composite2 (CLI)", jpegRuns[5], &floor);
    print("ImageMagick 6 convert + rsvg-convert", jpegRuns[6], &floor);
    // Reads the copies the two stampChild runs wrote under the input's own file name; if either is
    // absent, file_size throws and the run ends.
    std::printf("  sizes: photo %.1f MB, kept %.1f MB, re-encoded %.1f MB\n",
                double(fs::file_size(jpeg)) / 1e6,
                double(fs::file_size(work / "out" / "orvane" / jpeg.filename())) / 1e6,
                double(fs::file_size(work / "out" / "orvane-fresh" / jpeg.filename())) / 1e6);

    std::printf("\nStamping one 4032x3024 HEIC, median of %d runs:\n", runs);
    // Uses the HEIC's width and height as stored, with no swap.
    const MarkBox heicBox = markBox(heicWidth, heicHeight, aspect);
    const std::vector<Usage> heicRuns = interleaved({
        [&] { return stampChild(heic, "orvane-heic", false); },
        [&] {
            return shell("rsvg-convert -w " + std::to_string(heicBox.width) + " -h " +
                         std::to_string(heicBox.height) + " " + quoted(markFile) + " -o " +
                         quoted(work / "out" / "mark-heic.png") + " && vips composite2 " +
                         quoted(heic) + " " + quoted(work / "out" / "mark-heic.png") + " " +
                         quoted(work / "out" / "vips.heic[Q=50]") + " over --x " +
                         std::to_string(heicBox.x) + " --y " + std::to_string(heicBox.y));
        },
    });
    // No reference is passed, so the HEIC rows print no ratio to a floor.
    print("orvane stamp", heicRuns[0]);
    print("vips composite2 + heifsave Q=50 (CLI)", heicRuns[1]);

    std::printf("\nPeak memory of one stamp by source, median of %d runs:\n", runs);
    // All four contenders are the tool itself, so these rows differ by source type, bit depth and
    // size.
    const std::vector<Usage> sourceRuns = interleaved({
        [&] { return stampChild(deepTiff, "deep", false); },
        [&] { return stampChild(alphaPng, "alpha", false); },
        [&] { return stampChild(large, "large", false); },
        [&] { return stampChild(large, "large-fresh", true); },
    });
    print("16-bit RGB TIFF, 6000x4000", sourceRuns[0]);
    print("RGBA PNG, 6000x4000", sourceRuns[1]);
    print("JPEG 12000x8000 4:2:0, keeping the original", sourceRuns[2]);
    print("JPEG 12000x8000 4:2:0, re-encoded", sourceRuns[3]);

    // Inside the app the libraries are loaded once, so each photo costs only the stamping:
    // measured here in this process, after a first stamp has loaded and warmed everything.
    {
        orvane::Mark mark(markFile);
        const fs::path output = work / "out" / "in-process.jpg";
        // An unmeasured first stamp, so the loading and warm-up it pays stay out of the timed
        // runs.
        orvane::stamping::stamp({.photo = jpeg, .output = output, .placement = placement}, mark);
        // Repeats the stamp in this process, changing only the colour from the default placement's
        // white. Peak and status stay zero, so these rows show peak 0 MB.
        const auto inProcess = [&](const fs::path& input, orvane::JpegCopies copies,
                                   orvane::MarkColor color = placement.color) {
            orvane::Placement coloured = placement;
            coloured.color = color;
            std::vector<Usage> all;
            for (int i = 0; i < runs; ++i) {
                const double cpuBefore = processCpuSeconds();
                const auto wallBefore = std::chrono::steady_clock::now();
                orvane::stamping::stamp(
                    {.photo = input, .output = output, .placement = coloured, .jpegCopies = copies},
                    mark);
                // Fills Usage in field order: cpu, wall, peakMb and status.
                all.push_back(
                    {processCpuSeconds() - cpuBefore,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore)
                         .count(),
                     0, 0});
            }
            return median(all);
        };
        std::printf("\nStamping inside a running process, median of %d runs:\n", runs);
        using orvane::JpegCopies;
        print("upright 4:2:0, keeping the original", inProcess(upright, JpegCopies::keepOriginal),
              &uprightRuns[0]);
        print("upright 4:2:0, re-encoded", inProcess(upright, JpegCopies::reencode),
              &uprightRuns[0]);
        print("orientation 6 4:2:2, keeping the original",
              inProcess(jpeg, JpegCopies::keepOriginal), &floor);
        print("orientation 6 4:2:2, re-encoded", inProcess(jpeg, JpegCopies::reencode), &floor);
        // Auto colour is measured on the pixels the stamp decodes anyway.
        print("upright 4:2:0, keeping the original, auto colour",
              inProcess(upright, JpegCopies::keepOriginal, orvane::MarkColor::automatic),
              &uprightRuns[0]);
        print("orientation 6 4:2:2, re-encoded, auto colour",
              inProcess(jpeg, JpegCopies::reencode, orvane::MarkColor::automatic), &floor);
    }

    // Runs only when orvane-stamp sits beside this binary. The folder holds 20 copies of the
    // orientation-6 JPEG, copied once and kept between invocations.
    if (batch && fs::exists(tool)) {
        const fs::path folder = work / "batch";
        fs::create_directories(folder);
        for (int i = 1; i <= 20; ++i) {
            const fs::path copy = folder / ("IMG_" + std::to_string(i) + ".jpg");
            if (!fs::exists(copy)) {
                fs::copy_file(jpeg, copy);
            }
        }
        std::printf("\norvane-stamp over 20 such JPEGs (default placement, auto colour):\n");
        Usage byJobs[2];
        for (int jobs : {1, 2}) {
            // Cleared before each job count so both runs start from the same state, and again
            // after the last run.
            fs::remove_all(work / "batch watermarked");
            // No --placement is passed here, unlike stampChild, so the tool uses its own default,
            // which the heading above calls auto colour.
            byJobs[jobs - 1] = runChild({tool.string(), "--mark", markFile.string(), "--jobs",
                                         std::to_string(jobs), "--quiet", folder.string()});
            print("--jobs " + std::to_string(jobs), byJobs[jobs - 1]);
        }
        // The 1e-9 floor keeps a zero wall time from dividing by zero.
        std::printf("  speed-up in wall time with 2 jobs: %.2fx\n",
                    byJobs[0].wall / std::max(byJobs[1].wall, 1e-9));
        fs::remove_all(work / "batch watermarked");
    }
    return 0;
}
