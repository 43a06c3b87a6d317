/*
 * Builds PhotoBytes either by mapping a file read-only or by taking over a vector. Each keeps the
 * mapping or vector alive through a shared owner, so the span stays valid while any copy exists.
 * The path overload opens the file and defers to the descriptor overload, which checks type and
 * size before mapping.
 */
#include "engine/PhotoBytes.h"

#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace orvane {

namespace fs = std::filesystem;

namespace {

// What empty bytes point at, so that no reader is ever handed a null pointer.
constexpr std::uint8_t nothing[1] = {0};

// Owns one mapping and unmaps it when the last PhotoBytes sharing it goes; it cannot be copied, so
// the mapping is unmapped once.
class Mapping {
public:
    Mapping(void* address, std::size_t size)
        : address_(address)
        , size_(size) {}
    ~Mapping() { ::munmap(address_, size_); }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

private:
    void* address_;
    std::size_t size_;
};

} // namespace

PhotoBytes::PhotoBytes(std::shared_ptr<const void> owner, std::span<const std::uint8_t> bytes,
                       fs::path name)
    : owner_(std::move(owner))
    , bytes_(bytes.empty() ? std::span<const std::uint8_t>(nothing, 0) : bytes)
    , name_(std::move(name)) {}

std::optional<PhotoBytes> PhotoBytes::map(const fs::path& path) {
    // Not blocking, so that opening a FIFO returns at once; it is refused by its type.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return std::nullopt;
    }
    std::optional<PhotoBytes> mapped;
    try {
        // Only allocation failure is absorbed here; the descriptor is closed either way, which
        // leaves a made mapping in place.
        mapped = map(descriptor, path);
    } catch (const std::bad_alloc&) {
    }
    ::close(descriptor);
    return mapped;
}

std::optional<PhotoBytes> PhotoBytes::map(int descriptor, fs::path name) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    // Zero bytes are not mapped, since mmap refuses a zero length; the result has no owner and
    // points at nothing.
    if (size == 0) {
        return PhotoBytes(nullptr, {}, std::move(name));
    }
    void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (address == MAP_FAILED) {
        return std::nullopt;
    }
    try {
        auto mapping = std::make_shared<const Mapping>(address, size);
        return PhotoBytes(std::move(mapping), {static_cast<const std::uint8_t*>(address), size},
                          std::move(name));
    } catch (...) {
        ::munmap(address, size);
        return std::nullopt;
    }
}

PhotoBytes PhotoBytes::of(std::vector<std::uint8_t> bytes, fs::path name) {
    // The span is taken after the vector has moved into its shared owner, so it points at the kept
    // storage.
    auto kept = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    const std::span<const std::uint8_t> view(*kept);
    return PhotoBytes(std::move(kept), view, std::move(name));
}

} // namespace orvane
