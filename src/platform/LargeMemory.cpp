#include "platform/LargeMemory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kestrova::LargeMemory {

namespace {

#if defined(__linux__)
// Whole huge pages covering `bytes`.
std::size_t mappedSize(std::size_t bytes) {
    return (bytes + hugePage - 1) & ~(hugePage - 1);
}
#endif

} // namespace

void* allocate(std::size_t bytes) {
    if (bytes == 0) bytes = 1;
#if defined(__linux__)
    if (bytes >= threshold && bytes <= std::size_t(-1) / 2) {
        // A mapping one huge page longer than needed, trimmed to whole huge
        // pages on a huge-page boundary: only those can be backed by one.
        const std::size_t size = mappedSize(bytes);
        void* raw = mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) return nullptr;
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + hugePage - 1) & ~std::uintptr_t(hugePage - 1);
        if (aligned > start) munmap(raw, aligned - start);
        if (const std::size_t tail = hugePage - (aligned - start); tail > 0)
            munmap(reinterpret_cast<void*>(aligned + size), tail);
        void* p = reinterpret_cast<void*>(aligned);
        // Only a hint: without huge pages the memory is ordinary pages.
        madvise(p, size, MADV_HUGEPAGE);
        return p;
    }
#endif
    return std::malloc(bytes);
}

void release(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes == 0) bytes = 1;
#if defined(__linux__)
    if (bytes >= threshold && bytes <= std::size_t(-1) / 2) {
        munmap(p, mappedSize(bytes));
        return;
    }
#endif
    std::free(p);
}

} // namespace kestrova::LargeMemory
