#pragma once

#include "engine/photo/PhotoReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

// What the fuzz targets share: the engine reads photos and marks from paths, so each input is
// written to a file in a folder of this process's own first.
namespace orvane::fuzz {

namespace detail {

// Made once per process in $TMPDIR, else in memory (/dev/shm) where there is one, so that
// thousands of runs a second do not wear a disk, else in /tmp. Removed at a normal exit; a
// crash leaves it behind with the input that caused it.
class Scratch {
public:
    Scratch() {
        std::error_code error;
        const char* tmp = std::getenv("TMPDIR");
        std::filesystem::path base = tmp != nullptr && *tmp != '\0' ? tmp : "/dev/shm";
        if (!std::filesystem::is_directory(base, error)) {
            base = "/tmp";
        }
        std::string pattern = (base / "orvane-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("orvane fuzz: cannot make a scratch folder");
            std::abort();
        }
        folder_ = pattern;
    }
    ~Scratch() {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

} // namespace detail

// Writes `bytes` to the file `name` in the scratch folder, replacing it, and returns its path.
// Failing to write is the machine's problem, not a finding: it stops the run loudly.
inline std::filesystem::path writeInput(const std::string& name,
                                        std::span<const std::uint8_t> bytes) {
    static const detail::Scratch scratch;
    const std::filesystem::path file = scratch.folder() / name;
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
        std::fclose(out) != 0) {
        std::perror("orvane fuzz: cannot write the input file");
        std::abort();
    }
    return file;
}

// Photo inputs start with one byte that picks the file's extension from the reader's own list;
// the rest is the file. The decoders go by contents, but labels and metadata reading see the
// name, so every spelling gets tried.
struct PhotoInput {
    std::string extension;
    std::span<const std::uint8_t> bytes;
};

inline PhotoInput photoInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return {std::string(photo::photoExtensions[0]), {}};
    }
    const auto& extensions = photo::photoExtensions;
    return {std::string(extensions[data[0] % extensions.size()]), {data + 1, size - 1}};
}

// Ends the run as a finding when a promise of the engine does not hold; unlike assert, it
// stays in optimised builds.
inline void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "orvane fuzz: broken promise: %s\n", what);
        std::abort();
    }
}

} // namespace orvane::fuzz
