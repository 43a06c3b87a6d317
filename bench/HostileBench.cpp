// Hostile and odd inputs through the batch tool, one process each, with the time and the peak
// memory each takes to be stamped or refused: refusals should take well under a second and
// little memory, whatever the file claims. Then all the photos in one run with two workers,
// with the peak of the memory the tool and its workers hold together, which their limits
// bound. Usage: bench_hostile
//
// A child's peak memory as the kernel reports it starts from its parent's, so the files are
// made by a second process and this one stays small.
#include "support/HostileFixtures.h"
#include "support/PhotoFixtures.h"
#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

// The environment passed on to each spawned child, so the child inherits this process's
// environment.
extern char** environ;

namespace fs = std::filesystem;
namespace fx = orvane::test;

namespace {

// Wall time, CPU time as user plus system, and the kernel's peak resident size in MB. status is
// the exit code, or 128 plus the signal number, and stays -1 when the spawn fails.
struct Run {
    double wallMs = 0;
    double cpuMs = 0;
    double peakMb = 0;
    int status = -1;
};

// The resident memory of `root` and every process beneath it, in kilobytes.
long treeResidentKb(pid_t root) {
    // Built from one pass over /proc: each process's parent pid, and its VmRSS in kB.
    std::map<pid_t, pid_t> parents;
    std::map<pid_t, long> resident;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only all-digit entries are processes; the others are skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream status(entry.path() / "status");
        pid_t pid = std::stoi(name);
        // A process that has exited since the listing yields no lines and adds nothing. stoi and
        // stol skip the spaces after the label and stop at the " kB" unit.
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("PPid:", 0) == 0) {
                parents[pid] = std::stoi(line.substr(5));
            } else if (line.rfind("VmRSS:", 0) == 0) {
                resident[pid] = std::stol(line.substr(6));
            }
        }
    }
    long total = 0;
    for (const auto& [pid, kb] : resident) {
        // This walks up the parent links until it meets root, init or a pid with no known parent.
        // Example: with root 100, worker 120 whose parent is 100, and 130 whose parent is 120, pid
        // 130 goes 130, 120, 100 and is counted. root counts itself at the first step.
        for (pid_t up = pid; up > 1; up = parents.count(up) ? parents[up] : 0) {
            if (up == root) {
                total += kb;
                break;
            }
        }
    }
    return total;
}

// Runs the program with its output sent to `log`, and takes the kernel's accounting of it;
// with `treePeakMb`, also the peak of what it and its workers hold together, sampled.
Run run(const std::vector<std::string>& arguments, const fs::path& log,
        double* treePeakMb = nullptr) {
    // The pointers point into arguments and stay valid while it lives. posix_spawn needs the
    // closing null.
    std::vector<char*> argv;
    for (const auto& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output is discarded. Standard error replaces the log on each run, so firstLine
    // reads only this run's first message.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    Run result;
    // argv[0] must be a path, because posix_spawn does not search PATH. On failure the timings
    // stay zero and status stays -1.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        return result;
    }
    int status = 0;
    rusage usage{};
    long peakKb = 0;
    // In sampling mode this polls without blocking every 5 ms, keeping the largest tree total. The
    // loop ends when wait4 reaps the child and fills usage.
    while (treePeakMb && wait4(pid, &status, WNOHANG, &usage) == 0) {
        peakKb = std::max(peakKb, treeResidentKb(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (treePeakMb) {
        *treePeakMb = peakKb / 1024.0;
    } else {
        // Without sampling, this blocks until the child ends.
        wait4(pid, &status, 0, &usage);
    }
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    result.wallMs = std::chrono::duration<double, std::milli>(end - start).count();
    result.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    // ru_maxrss comes in kilobytes, as on Linux, and is divided by 1024 to give MB.
    result.peakMb = usage.ru_maxrss / 1024.0;
    // Example: a child killed by signal 9 reports 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// This returns an empty string when the log is empty or missing.
std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

void write(const fs::path& file, const std::string& bytes) {
    // Binary mode writes the bytes unchanged.
    std::ofstream(file, std::ios::binary) << bytes;
}

// Each entry names a photo and the function that makes it. The tool is run on a folder holding
// just that one file.
const struct Photo {
    const char* name;
    std::function<void(const fs::path&)> make;
} photos[] = {
    {"good 24 MP.jpg",
     [](const fs::path& f) {
         fx::writeFlat(f, 6000, 4000, {90, 90, 90});
     }},
    {"30000x3.jpg",
     [](const fs::path& f) {
         fx::writeFlat(f, 30000, 3, {90, 90, 90});
     }},
    {"claims 65500x1.jpg", [](const fs::path& f) { write(f, fx::jpegClaiming(65500, 1)); }},
    {"claims 65000x65000.jpg", [](const fs::path& f) { write(f, fx::jpegClaiming(65000, 65000)); }},
    {"claims 100000x100000.png",
     [](const fs::path& f) { write(f, fx::pngClaiming(100000, 100000)); }},
    {"1x4000000 strips.tif", [](const fs::path& f) { write(f, fx::tiffWithStrips(1, 4'000'000)); }},
    {"svg named.png", [](const fs::path& f) { write(f, fx::svgShowingLocalFile("x.png")); }},
    {"ppm named.jpg", [](const fs::path& f) { write(f, fx::ppm(64, 64)); }},
};

// Writes every input into `dir`.
void makeInputs(const fs::path& dir) {
    write(dir / "mark.svg", fx::rectangleSvg(30, 10));
    for (const Photo& photo : photos) {
        // Each photo goes in a folder named after it, and that folder is what the tool is given.
        fs::create_directories(dir / photo.name);
        photo.make(dir / photo.name / photo.name);
    }
    // The one small photo every mark is tried on. A named pipe is then made as a mark; reading it
    // waits for a writer that never comes.
    fs::create_directories(dir / "one");
    fx::writeFlat(dir / "one" / "a.jpg", 64, 48, {90, 90, 90});
    ::mkfifo((dir / "pipe.svg").c_str(), 0600);
    // A valid mark followed by 33 << 20 = 34,603,008 spaces.
    write(dir / "big.svg", fx::rectangleSvg(30, 10) + std::string(33 << 20, ' '));
    write(dir / "traced.svg", fx::svgWithSegments(20'000));
    write(dir / "huge.svg", fx::svgWithSegments(1'000'000));
    write(dir / "reuse.svg", fx::svgWithNestedReuse(6));
    // Marks that end the library drawing them.
    write(dir / "lang.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" xml:lang="x-a">)"
          R"(<style>rect:lang(x-b) { fill: red }</style><rect width="5" height="5"/></svg>)");
    write(dir / "tile.svg",
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><filter id="f">)"
          R"(<feFlood flood-color="red" width="0" height="0" result="a"/><feTile in="a"/>)"
          R"svg(</filter><rect width="5" height="5" filter="url(#f)"/></svg>)svg");
    // Copies of every photo, for the single run with two workers at the end.
    fs::create_directories(dir / "all");
    for (const Photo& photo : photos) {
        fs::copy_file(dir / photo.name / photo.name, dir / "all" / photo.name);
    }
}

} // namespace

int main(int argc, char** argv) {
    // This binary runs itself with --make as a child, so that only the child grows while writing
    // the inputs.
    if (argc == 3 && std::string(argv[1]) == "--make") {
        makeInputs(argv[2]);
        return 0;
    }
    // The tool is expected next to this binary, found through the /proc link to its own
    // executable.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path tool = self.parent_path() / "orvane-stamp";
    fx::TempDir dir;
    // If the child could not make the inputs, nothing is measured.
    if (run({self.string(), "--make", dir.path().string()}, dir / "log").status != 0) {
        std::fprintf(stderr, "could not make the inputs\n");
        return 1;
    }
    const fs::path mark = dir / "mark.svg";
    std::printf("%-26s %9s %9s %9s %5s  %s\n", "photo (auto colour)", "wall ms", "CPU ms",
                "peak MB", "exit", "says");
    for (const Photo& photo : photos) {
        // Each run starts with no output folder.
        fs::remove_all(dir / "out");
        const Run r = run({tool.string(), "--mark", mark.string(), "--quiet", "--output",
                           (dir / "out").string(), (dir / photo.name).string()},
                          dir / "log");
        std::printf("%-26s %9.0f %9.0f %9.1f %5d  %s\n", photo.name, r.wallMs, r.cpuMs, r.peakMb,
                    r.status, firstLine(dir / "log").c_str());
    }

    // Names are relative to the temporary folder. Appending the absolute /dev/zero replaces the
    // folder, so it is used as it stands.
    const struct Mark {
        const char* name;
        const char* file;
    } marks[] = {
        {"a rectangle", "mark.svg"},          {"a FIFO", "pipe.svg"},
        {"/dev/zero", "/dev/zero"},           {"33 MB", "big.svg"},
        {"20,000 segments", "traced.svg"},    {"1,000,000 segments", "huge.svg"},
        {"10^6 reuses", "reuse.svg"},         {"a private :lang()", "lang.svg"},
        {"an feTile of nothing", "tile.svg"},
    };
    std::printf("\n%-26s %9s %9s %9s %5s  %s\n", "mark (one 64x48 photo)", "wall ms", "CPU ms",
                "peak MB", "exit", "says");
    for (const Mark& m : marks) {
        fs::remove_all(dir / "out");
        // Every mark stamps the folder with the one 64x48 photo.
        const Run r = run({tool.string(), "--mark", (dir / m.file).string(), "--quiet", "--output",
                           (dir / "out").string(), (dir / "one").string()},
                          dir / "log");
        std::printf("%-26s %9.0f %9.0f %9.1f %5d  %s\n", m.name, r.wallMs, r.cpuMs, r.peakMb,
                    r.status, firstLine(dir / "log").c_str());
    }

    fs::remove_all(dir / "out");
    double treePeakMb = 0;
    // Only this run samples the whole process tree. Its peakMb is still the kernel's figure for a
    // single process.
    const Run all = run({tool.string(), "--mark", mark.string(), "--quiet", "--jobs", "2",
                         "--output", (dir / "out").string(), (dir / "all").string()},
                        dir / "log", &treePeakMb);
    std::printf("\nevery photo, --jobs 2: wall %.0f ms, CPU %.0f ms, largest process %.1f MB, "
                "all processes together %.1f MB at most, exit %d\n",
                all.wallMs, all.cpuMs, all.peakMb, treePeakMb, all.status);
    // This returns 0 whatever the tool's exits were; those are only printed.
    return 0;
}
