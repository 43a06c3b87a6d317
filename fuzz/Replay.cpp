// Runs a fuzz target's entry point once on each kept input, outside libFuzzer: the test that
// keeps every fixed finding fixed, in every build, and the way to look at an open one.
//
//   replay_<target> PATH...     each PATH a .hex input or a folder of them
//   replay_<target> --limits    the limits below, as libFuzzer's options
//
// An input fails as it would under libFuzzer: by a crash or a sanitizer's report, by running
// longer than a fuzzing run allows one input, or by taking more memory than it allows.
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;

namespace {

// What one input may cost, here and in every fuzzing run (scripts/sanitize.sh asks --limits).
constexpr unsigned timeoutSeconds = 10;
constexpr long rssLimitMb = 2048;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A kept input: pairs of hex digits, white space ignored, '#' starting a comment to the end of
// the line.
std::vector<std::uint8_t> bytesOfHex(const fs::path& file) {
    std::ifstream in(file);
    if (!in) {
        throw std::runtime_error("cannot open " + file.string());
    }
    std::vector<std::uint8_t> bytes;
    std::string line;
    int high = -1;
    while (std::getline(in, line)) {
        for (const char c : std::string_view(line).substr(0, line.find('#'))) {
            if (std::isspace(static_cast<unsigned char>(c))) {
                continue;
            }
            const int digit = hexDigit(c);
            if (digit < 0) {
                throw std::runtime_error(file.string() + ": not a hex digit: " + c);
            }
            if (high < 0) {
                high = digit;
            } else {
                bytes.push_back(static_cast<std::uint8_t>(high << 4 | digit));
                high = -1;
            }
        }
    }
    if (high >= 0) {
        throw std::runtime_error(file.string() + ": an odd number of hex digits");
    }
    return bytes;
}

// The .hex files a path names, folders in name order, so every run replays alike.
std::vector<fs::path> inputsAt(const fs::path& path) {
    if (!fs::is_directory(path)) {
        return {path};
    }
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(path)) {
        if (entry.is_regular_file() && entry.path().extension() == ".hex") {
            inputs.push_back(entry.path());
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

// The input in progress, for the alarm's message; written before each run, read only there.
char current[1024];

void onAlarm(int) {
    constexpr char prefix[] = "replay: slow input, over the time one input may take: ";
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, prefix, sizeof prefix - 1);
    written = write(STDERR_FILENO, current, std::strlen(current));
    written = write(STDERR_FILENO, "\n", 1);
    _exit(1);
}

long peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--limits") {
        std::printf("-timeout=%u -rss_limit_mb=%ld\n", timeoutSeconds, rssLimitMb);
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH...   (.hex inputs or folders of them)\n", argv[0]);
        return 2;
    }
    if (LLVMFuzzerInitialize) {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    std::signal(SIGALRM, onAlarm);
    int replayed = 0;
    try {
        for (int i = 1; i < argc; ++i) {
            if (!fs::exists(argv[i])) {
                continue; // a target with nothing kept yet
            }
            for (const fs::path& input : inputsAt(argv[i])) {
                const std::vector<std::uint8_t> bytes = bytesOfHex(input);
                std::snprintf(current, sizeof current, "%s", input.c_str());
                std::fprintf(stderr, "replay: %s\n", current);
                alarm(timeoutSeconds);
                LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
                alarm(0);
                if (const long peak = peakRssMb(); peak > rssLimitMb) {
                    std::fprintf(stderr, "replay: %s took %ld MB, over the %ld MB one run may\n",
                                 current, peak, rssLimitMb);
                    return 1;
                }
                ++replayed;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "replay: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "replay: %d inputs passed\n", replayed);
    return 0;
}
