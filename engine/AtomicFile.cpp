#include "engine/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <string>
#include <system_error>
#include <unistd.h>

namespace orvane {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const char* what, int error = errno) {
    throw std::system_error(error, std::generic_category(), what);
}

std::string randomSuffix() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string suffix(12, '0');
    for (char& c : suffix) {
        c = digits[random() % 16];
    }
    return suffix;
}

// A hidden name next to the target that no other file has yet.
fs::path siblingName(const fs::path& target) {
    return target.parent_path() /
           ("." + target.filename().string() + "." + randomSuffix() + ".part");
}

// The file being written: an open descriptor and, once it has one, a name in the target's folder.
class PendingFile {
public:
    explicit PendingFile(const fs::path& target) {
        const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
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
            name_ = siblingName(target);
            fd_ = ::open(name_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
                name_.clear();
                fail("cannot create a temporary file");
            }
        }
    }

    ~PendingFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!name_.empty()) {
            ::unlink(name_.c_str());
        }
    }

    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    void write(std::span<const std::uint8_t> bytes) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail("cannot write");
            }
            bytes = bytes.subspan(static_cast<std::size_t>(written));
        }
    }

    void flush() {
        if (::fsync(fd_) != 0) {
            fail("cannot flush");
        }
    }

    void replace(const fs::path& target) {
        if (name_.empty()) {
            // An unnamed file gets a name only now, when it is complete.
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            for (int attempt = 0;; ++attempt) {
                fs::path name = siblingName(target);
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
                    0) {
                    name_ = std::move(name);
                    break;
                }
                if (errno != EEXIST || attempt > 100) {
                    fail("cannot name the temporary file");
                }
            }
        }
        if (::close(fd_) != 0) {
            fd_ = -1;
            fail("cannot close");
        }
        fd_ = -1;
        if (::rename(name_.c_str(), target.c_str()) != 0) {
            fail("cannot rename");
        }
        name_.clear();
    }

private:
    int fd_ = -1;
    fs::path name_;
};

} // namespace

void writeFileAtomically(const fs::path& target, std::span<const std::uint8_t> bytes) {
    writeFileAtomically(target, {bytes});
}

void writeFileAtomically(const fs::path& target,
                         std::initializer_list<std::span<const std::uint8_t>> pieces) {
    PendingFile file(target);
    for (const auto piece : pieces) {
        file.write(piece);
    }
    file.flush();
    file.replace(target);
}

} // namespace orvane
