// Reading photos, timed side by side with programs that set the bar:
//   preview(of, 3000) of a 6000 by 4000 camera JPEG against djpeg at half scale (the decode
//   floor: the least work that yields those pixels) and against vipsthumbnail --size 3000;
//   photos(in) over a folder of 10,000 files.
// Median of several interleaved runs, wall and CPU time. Usage: bench_reading [runs]
#include "engine/photo/PhotoReader.h"

#include "support/PhotoFixtures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Declared so that posix_spawnp below hands each child this process's own environment, including
// the PATH it searches for djpeg and vipsthumbnail.
extern char** environ;

namespace fs = std::filesystem;
namespace photo = orvane::photo;

namespace {

// One measurement in milliseconds: elapsed wall time and the CPU time spent over it.
struct Times {
    double wallMs = 0;
    double cpuMs = 0;
};

// Adds user and system time, turning each timeval into milliseconds; for example, 1 s and 250000
// µs give 1250 ms.
double cpuMsOf(const rusage& usage) {
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// RUSAGE_SELF counts every thread of this process, so CPU time can exceed wall time when the
// reading code works on several threads. The rusage calls sit outside the steady_clock pair, so
// they add nothing to wall time.
Times timeInProcess(const std::function<void()>& work) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    getrusage(RUSAGE_SELF, &after);
    return {std::chrono::duration<double, std::milli>(end - start).count(),
            cpuMsOf(after) - cpuMsOf(before)};
}

// Runs a program with its output discarded; its CPU time comes from the kernel's accounting.
Times timeProgram(const std::vector<std::string>& arguments) {
    // The pointers borrow the strings in `arguments`, which outlive the spawn; the list must end
    // with a null pointer, as exec-style calls require.
    std::vector<char*> argv;
    for (const auto& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The clock starts before the spawn and stops after wait4, so wall time includes creating,
    // loading and reaping the process, not just its decode.
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    // A nonzero return means no child was started; the file actions are released before throwing,
    // and the uncaught exception ends the whole benchmark.
    if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        throw std::runtime_error("cannot run " + arguments[0]);
    }
    int status = 0;
    rusage usage{};
    // wait4 blocks until the child exits and fills `usage` with that child's CPU time alone,
    // unlike getrusage on this process.
    wait4(child, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    // A child killed by a signal or exiting nonzero throws, so a failed run never enters the
    // medians.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(arguments[0] + " failed");
    }
    return {std::chrono::duration<double, std::milli>(end - start).count(), cpuMsOf(usage)};
}

// With an even count it averages the two middle values: {3, 1, 4, 2} sorts to 1, 2, 3, 4 and gives
// (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A named way to take one measurement, and its samples; `wall` and `cpu` grow together, one pair
// per round.
struct Contender {
    std::string name;
    std::function<Times()> run;
    std::vector<double> wall = {}, cpu = {};
};

// A portrait straight from a camera: 6000 by 4000 stored, orientation 6, Adobe RGB, quality 95,
// 4:2:2 chroma. Made once and kept between runs.
fs::path cameraJpeg(const fs::path& cache) {
    const auto file = cache / "portrait-6000x4000-o6-adobe-q95-422-v1.jpg";
    if (!fs::exists(file)) {
        std::printf("Making %s ...\n", file.c_str());
        // Written under a temporary name and then renamed, so an interrupted run never leaves a
        // partial file that the exists check above would accept.
        const auto partial = cache / "making.jpg";
        orvane::test::writePhoto(orvane::test::photoLike(6000, 4000, 7), partial,
                                 {.orientation = 6,
                                  .iccProfile = orvane::test::adobeRgbProfile(),
                                  .exif = {{"Exif.Image.Make", "Canon"},
                                           {"Exif.Image.Model", "Canon EOS R5"},
                                           {"Exif.Photo.DateTimeOriginal", "2024:05:17 10:22:31"}},
                                  .quality = 95,
                                  .chroma = orvane::test::ChromaSubsampling::horizontal});
        fs::rename(partial, file);
    }
    return file;
}

// 10,000 entries as a camera card leaves them: mostly JPEGs, some raw-file sidecars, a few
// PNGs and TIFFs, a handful of hidden files. Empty files: listing never opens them.
fs::path bigFolder(const fs::path& cache) {
    const auto folder = cache / "folder-10000-v1";
    // The marker is made only after all 10,000 entries exist; without it the folder is wiped and
    // rebuilt from scratch.
    const auto done = folder / ".complete";
    if (!fs::exists(done)) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (int i = 0; i < 10000; ++i) {
            char name[64];
            // i % 20 picks the kind, so each of the four special kinds gets 500 entries. The other
            // 16 in 20 alternate by parity: i = 25 gives IMG_25.JPG, i = 46 gives dsc00046.jpeg,
            // and i = 40 gives IMG_40.xmp.
            switch (i % 20) {
            case 0:
                std::snprintf(name, sizeof name, "IMG_%d.xmp", i);
                break;
            case 1:
                std::snprintf(name, sizeof name, "Scan %d.tiff", i);
                break;
            case 2:
                std::snprintf(name, sizeof name, "screenshot_%d.PNG", i);
                break;
            case 3:
                std::snprintf(name, sizeof name, ".trash_%d.jpg", i);
                break;
            default:
                std::snprintf(name, sizeof name, (i % 2) ? "IMG_%d.JPG" : "dsc%05d.jpeg", i);
            }
            // The temporary stream creates an empty file and closes it at the end of the
            // statement.
            std::ofstream(folder / name);
        }
        std::ofstream{done};
    }
    return folder;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    // The cache lives in the system temp folder and outlives the process, so the fixtures are
    // built only on the first invocation.
    const fs::path cache = fs::temp_directory_path() / "orvane-bench";
    fs::create_directories(cache);
    const fs::path photo = cameraJpeg(cache);
    const fs::path folder = bigFolder(cache);
    const fs::path thumbnail = cache / "thumbnail.v";

    // Checked before any timing: orientation 6 turns the stored 6000 by 4000 into a 4000 by 6000
    // portrait, and fitting it to 3000 must give 2000 by 3000.
    const auto preview = photo::preview(photo, 3000);
    if (!preview || preview->width != 2000 || preview->height != 3000) {
        std::fprintf(stderr, "preview did not give 2000 x 3000\n");
        return 1;
    }
    const std::size_t listed = photo::photos(folder).size();

    std::vector<Contender> contenders = {
        {"preview(of, 3000)",
         [&] { return timeInProcess([&] { (void)photo::preview(photo, 3000); }); }},
        {"djpeg -scale 1/2 (floor)",
         [&] {
             // djpeg scales inside the decoder, producing 3000 by 2000 pixels that go to
             // /dev/null.
             return timeProgram({"djpeg", "-scale", "1/2", "-outfile", "/dev/null", photo});
         }},
        {"vipsthumbnail --size 3000",
         [&] {
             return timeProgram({"vipsthumbnail", photo, "--size", "3000", "-o", thumbnail});
         }},
        {"photos(in), 10,000 files",
         [&] { return timeInProcess([&] { (void)photo::photos(folder); }); }},
    };
    for (auto& c : contenders) {
        // One untimed run each, whose figures are discarded.
        c.run(); // warm the page cache and the libraries
    }
    for (int round = 0; round < runs; ++round) {
        for (auto& c : contenders) { // interleaved, so drift hits all alike
            const Times t = c.run();
            c.wall.push_back(t.wallMs);
            c.cpu.push_back(t.cpuMs);
        }
    }

    // Index 1 is djpeg, so every ratio divides by its median; the report depends on the order of
    // the list above.
    const double floorWall = median(contenders[1].wall);
    std::printf("\n%s (6000 x 4000, orientation 6, Adobe RGB, q95, 4:2:2) -> 2000 x 3000\n",
                photo.filename().c_str());
    std::printf("%s: %zu photos listed\nmedian of %d runs\n\n", folder.filename().c_str(), listed,
                runs);
    std::printf("%-28s %12s %12s %14s\n", "", "wall ms", "CPU ms", "wall / floor");
    for (const auto& c : contenders) {
        const double wall = median(c.wall);
        std::printf("%-28s %12.1f %12.1f %14.2f\n", c.name.c_str(), wall, median(c.cpu),
                    wall / floorWall);
    }
    const double previewWall = median(contenders[0].wall);
    const double thumbWall = median(contenders[2].wall);
    const double listWall = median(contenders[3].wall);
    // For example, a floor of 100 ms with a preview of 150 ms gives 1.50, met; 170 ms would be
    // MISSED. The exit code stays 0 either way.
    std::printf("\npreview / floor       %.2f  (target at most 1.60)  %s\n",
                previewWall / floorWall, previewWall <= 1.6 * floorWall ? "met" : "MISSED");
    std::printf("preview / vipsthumb   %.2f  (target below 1.00)    %s\n", previewWall / thumbWall,
                previewWall < thumbWall ? "met" : "MISSED");
    std::printf("photos(in)            %.1f ms (target under 50 ms) %s\n", listWall,
                listWall < 50 ? "met" : "MISSED");
    return 0;
}
