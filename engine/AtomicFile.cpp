#include "engine/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <system_error>
#include <unistd.h>

namespace orvane {

namespace fs = std::filesystem;

namespace {

// Names taken by other writers before giving up; each try asks for a fresh free name.
constexpr int placingAttempts = 1000;

[[noreturn]] void fail(const char* what, int error = errno) {
    throw std::system_error(error, std::generic_category(), what);
}

// A hidden name in `folder` of fixed length, whatever the target's name: a name that is at the
// file system's limit must still leave room for its temporary file.
fs::path temporaryName(const fs::path& folder) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string name = ".orvane-000000000000.tmp";
    for (std::size_t i = 8; i < 20; ++i) {
        name[i] = digits[random() % 16];
    }
    return folder / name;
}

// Gives the file at `from` the name `to` unless something already has that name. False when
// something has; throws for any other failure. `from` is gone after a success.
bool renameWithoutReplacing(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        fail("cannot rename");
    }
#endif
    // File systems without the flag: a second hard link fails when the name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) {
            return false;
        }
        fail("cannot link");
    }
    ::unlink(from.c_str());
    return true;
}

} // namespace

fs::path folderOf(const fs::path& target) {
    return target.parent_path().empty() ? fs::path(".") : target.parent_path();
}

PendingFile::PendingFile(const fs::path& folder)
    : folder_(folder) {
#ifdef O_TMPFILE
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
        return;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        fail("cannot create a temporary file");
    }
#endif
    // No unnamed files here: a hidden temporary name that is removed again on failure.
    for (int attempt = 0; fd_ < 0; ++attempt) {
        name_ = temporaryName(folder);
        fd_ = ::open(name_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
            name_.clear();
            fail("cannot create a temporary file");
        }
    }
}

PendingFile::~PendingFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!name_.empty()) {
        ::unlink(name_.c_str());
    }
}

void PendingFile::flush() {
    if (::fsync(fd_) != 0) {
        fail("cannot flush");
    }
}

fs::path PendingFile::commit(const fs::path& target) {
    flush();
    ensureNamed();
    close();
    if (::rename(name_.c_str(), target.c_str()) != 0) {
        fail("cannot rename");
    }
    name_.clear();
    return target;
}

fs::path PendingFile::commitNew(const fs::path& target, const std::function<fs::path()>& nextFree) {
    flush();
    fs::path name = target;
    for (int attempt = 0; attempt < placingAttempts; ++attempt) {
        if (placeNew(name)) {
            return name;
        }
        name = nextFree();
    }
    fail("cannot find a free name", EEXIST);
}

// Puts the complete file at `target` only if that name is free; false when it is not.
bool PendingFile::placeNew(const fs::path& target) {
    if (name_.empty()) {
        // An unnamed file takes the name in one step, which fails if the name is taken.
        if (::linkat(AT_FDCWD, selfLink().c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            close();
            return true;
        }
        if (errno == EEXIST) {
            return false;
        }
        ensureNamed(); // e.g. a file system without links: fall back to a named file
    }
    close();
    if (!renameWithoutReplacing(name_, target)) {
        return false;
    }
    name_.clear();
    return true;
}

std::string PendingFile::selfLink() const {
    return "/proc/self/fd/" + std::to_string(fd_);
}

// An unnamed file gets a temporary name only now, when it is complete.
void PendingFile::ensureNamed() {
    if (!name_.empty()) {
        return;
    }
    for (int attempt = 0;; ++attempt) {
        fs::path name = temporaryName(folder_);
        if (::linkat(AT_FDCWD, selfLink().c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
            0) {
            name_ = std::move(name);
            return;
        }
        if (errno != EEXIST || attempt > 100) {
            fail("cannot name the temporary file");
        }
    }
}

void PendingFile::close() {
    if (fd_ < 0) {
        return;
    }
    const int result = ::close(fd_);
    fd_ = -1;
    if (result != 0) {
        fail("cannot close");
    }
}

void writeAll(int descriptor, std::span<const std::span<const std::uint8_t>> pieces) {
    for (std::span<const std::uint8_t> bytes : pieces) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail("cannot write");
            }
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        }
    }
}

void writeFileAtomically(const fs::path& target, std::span<const std::uint8_t> bytes) {
    writeFileAtomically(target, {bytes});
}

void writeFileAtomically(const fs::path& target,
                         std::initializer_list<std::span<const std::uint8_t>> pieces) {
    PendingFile file(folderOf(target));
    writeAll(file.descriptor(), {pieces.begin(), pieces.size()});
    file.commit(target);
}

fs::path writeNewFileAtomically(const fs::path& target,
                                std::initializer_list<std::span<const std::uint8_t>> pieces,
                                const std::function<fs::path()>& nextFree) {
    PendingFile file(folderOf(target));
    writeAll(file.descriptor(), {pieces.begin(), pieces.size()});
    return file.commitNew(target, nextFree);
}

} // namespace orvane
