// What a whole orvane-stamp process costs before and around its photo: CPU time (user and
// system) of `--help`, and of a run over a folder holding one 64 by 64 photo, for a JPEG, a
// PNG and a HEIC; and how many shared objects each loads, counted by the dynamic loader
// (LD_DEBUG=files), modules opened on the way included. A JPEG run should cost little more
// than --help: libvips, libheif and what they link are loaded only for photos that need them.
//
//   bench_startup [runs [program]]    (program: another build's orvane-stamp, to compare)

#include "support/StampFixtures.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// CPU seconds of one run of `argv`, its output thrown away; with `loaderLog`, the dynamic
// loader's account of the files it opened goes to that file.
double cpuOf(const std::vector<std::string>& argv, const fs::path& loaderLog = {}) {
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (!loaderLog.empty()) {
            setenv("LD_DEBUG", "files", 1);
            setenv("LD_DEBUG_OUTPUT", loaderLog.c_str(), 1);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv.back().c_str());
    }
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The shared objects one run loads: the loader writes its log to `stem`.<pid>.
std::size_t objectsLoaded(const std::vector<std::string>& argv, const fs::path& folder) {
    const fs::path stem = folder / "loader";
    cpuOf(argv, stem);
    std::set<std::string> objects;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("loader.", 0) != 0) {
            continue;
        }
        std::ifstream log(entry.path());
        for (std::string line; std::getline(log, line);) {
            const auto at = line.find("file=");
            if (at != std::string::npos && line.find("generating link map") != std::string::npos) {
                const auto end = line.find_first_of(" \t;", at);
                objects.insert(line.substr(at + 5, end - at - 5));
            }
        }
        fs::remove(entry.path());
    }
    return objects.size();
}

} // namespace

int main(int argc, char** argv) {
    namespace fx = orvane::test;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::string program = argc > 2 ? argv[2] : ORVANE_STAMP_PROGRAM;
    fx::TempDir dir;
    dir.write("mark.svg", fx::rectangleSvg(30, 10));
    struct Case {
        std::string name;
        std::vector<std::string> argv;
    };
    std::vector<Case> cases{{"--help", {program, "--help"}}};
    for (const std::string kind : {"jpg", "png", "heic"}) {
        const fs::path folder = dir / kind;
        fs::create_directories(folder);
        const fs::path photo = folder / ("photo." + kind);
        if (kind == "heic") {
            fx::writeHeic(photo, 64, 64);
        } else {
            fx::writeFlat(photo, 64, 64, {90, 120, 150});
        }
        cases.push_back({"one 64x64 " + kind,
                         {program, "--quiet", "--jobs", "1", "--mark", (dir / "mark.svg").string(),
                          "--output", (dir / ("out-" + kind)).string(), folder.string()}});
    }
    fs::create_directories(dir / "logs");

    std::printf("%s start-up, CPU time (user + system), median of %d runs:\n", program.c_str(),
                runs);
    for (const auto& c : cases) {
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i) {
            ms.push_back(cpuOf(c.argv) * 1000);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("  %-18s cpu median %6.1f ms  min %6.1f  max %6.1f  shared objects %3zu\n",
                    c.name.c_str(), ms[ms.size() / 2], ms.front(), ms.back(),
                    objectsLoaded(c.argv, dir / "logs"));
    }
}
