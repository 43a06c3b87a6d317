#include "engine/jpeg/LargePages.h"

#include <new>
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

namespace orvane {

std::shared_ptr<std::uint8_t[]> largePagesOf(std::size_t size) {
#if defined(MADV_HUGEPAGE)
    // Large pages need 2 MB alignment: map a little more and use the aligned part. Fresh
    // anonymous pages are zero.
    constexpr std::size_t largePage = std::size_t{2} << 20;
    const std::size_t mapped = size + largePage;
    void* memory =
        ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(memory);
    auto* aligned = reinterpret_cast<std::uint8_t*>((start + largePage - 1) & ~(largePage - 1));
    ::madvise(aligned, size, MADV_HUGEPAGE);
    return std::shared_ptr<std::uint8_t[]>(
        aligned, [memory, mapped](std::uint8_t*) { ::munmap(memory, mapped); });
#else
    return std::make_shared<std::uint8_t[]>(size);
#endif
}

} // namespace orvane
