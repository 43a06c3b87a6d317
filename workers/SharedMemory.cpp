/*
 * Makes memory files with memfd_create, sizes them with ftruncate, fills them with pwrite, then
 * seals them against shrinking, growing, writing and further sealing before returning them. A
 * reader accepts a descriptor only when sealedSize finds the three content seals on a regular
 * file. sharedBytes then copies it out with pread, while mapSharedPixels maps it privately after
 * matching its size to the claimed dimensions. The returned Bitmap's deleter unmaps the region
 * when the last copy of it is released.
 */
#include "workers/SharedMemory.h"

#include "engine/PhotoLimits.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orvane::workers {

namespace {

// What keeps the file as it was checked: no shrinking under the mapping, no growing, no writes.
constexpr int fixed = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

bool writeAll(int fd, const std::uint8_t* data, std::size_t size, off_t at) {
    // Loops over partial writes, advancing both the pointer and the offset; EINTR retries, and
    // zero or any other error fails.
    while (size > 0) {
        const ssize_t written = pwrite(fd, data, size, at);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= std::size_t(written);
        at += written;
    }
    return true;
}

// A sealed memory file of `size` bytes, filled by `fill`.
template <typename Fill>
UniqueFd sealedFile(const char* name, std::size_t size, Fill&& fill) {
    // MFD_ALLOW_SEALING is needed or F_ADD_SEALS fails. Sealing comes after fill because
    // F_SEAL_WRITE would refuse the pwrites, and F_SEAL_SEAL stops anyone from changing the seal
    // set afterwards.
    UniqueFd file(memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!file || ftruncate(file.get(), off_t(size)) != 0 || !fill(file.get()) ||
        fcntl(file.get(), F_ADD_SEALS, fixed | F_SEAL_SEAL) != 0) {
        return {};
    }
    return file;
}

// The size of a file sealed as sealedFile leaves it; nothing for any other.
std::optional<std::size_t> sealedSize(int fd) {
    const int seals = fcntl(fd, F_GET_SEALS);
    struct stat status {};
    // Only the three content seals are required, so a file with further seals also passes.
    if (seals < 0 || (seals & fixed) != fixed || fstat(fd, &status) != 0 ||
        !S_ISREG(status.st_mode) || status.st_size < 0) {
        return std::nullopt;
    }
    return std::size_t(status.st_size);
}

} // namespace

UniqueFd sharePixels(const Bitmap& bitmap) {
    // Only non-empty 3- or 4-channel bitmaps are accepted; 100 by 50 with 3 channels gives
    // 300-byte rows and a 15000-byte file.
    if (bitmap.empty() || (bitmap.channels != 3 && bitmap.channels != 4)) {
        return {};
    }
    const std::size_t rowBytes = std::size_t(bitmap.width) * std::size_t(bitmap.channels);
    return sealedFile("orvane-pixels", rowBytes * std::size_t(bitmap.height), [&](int fd) {
        for (int y = 0; y < bitmap.height; ++y) {
            // Each row is written at y times rowBytes, so the file holds rows packed however the
            // bitmap spaces its own rows.
            if (!writeAll(fd, bitmap.row(y), rowBytes, off_t(rowBytes * std::size_t(y)))) {
                return false;
            }
        }
        return true;
    });
}

UniqueFd shareBytes(std::span<const std::uint8_t> bytes) {
    return sealedFile("orvane-bytes", bytes.size(),
                      [&](int fd) { return writeAll(fd, bytes.data(), bytes.size(), 0); });
}

std::optional<std::string> sharedBytes(int fd, std::size_t maxSize) {
    const auto size = sealedSize(fd);
    // The size is checked before the string is allocated, so a sender cannot make the reader
    // allocate more than maxSize.
    if (!size || *size > maxSize) {
        return std::nullopt;
    }
    std::string bytes(*size, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = pread(fd, bytes.data() + filled, bytes.size() - filled, off_t(filled));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return std::nullopt;
        }
        filled += std::size_t(got);
    }
    return bytes;
}

std::optional<Bitmap> mapSharedPixels(int fd, int width, int height, int channels) {
    // The limits are checked first, so the size computed below comes only from bounded dimensions.
    if (!photo::withinLimits(width, height) || (channels != 3 && channels != 4)) {
        return std::nullopt;
    }
    const std::size_t rowBytes = std::size_t(width) * std::size_t(channels);
    const std::size_t size = rowBytes * std::size_t(height);
    // The size must match exactly: 10 by 10 with 4 channels needs a 400-byte sealed file; an
    // unsealed file gives nothing, which never equals size.
    if (sealedSize(fd) != size) {
        return std::nullopt;
    }
    // A private mapping: the program may draw on its bitmap, and its changes stay its own.
    void* mapped = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
        return std::nullopt;
    }
    // rowBytes serves as the stride because the file's rows are packed; the deleter captures size,
    // which munmap needs.
    Bitmap bitmap{width, height, channels, rowBytes, nullptr};
    bitmap.pixels = std::shared_ptr<std::uint8_t[]>(static_cast<std::uint8_t*>(mapped),
                                                    [size](std::uint8_t* p) { munmap(p, size); });
    return bitmap;
}

} // namespace orvane::workers
