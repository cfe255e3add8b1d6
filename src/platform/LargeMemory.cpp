#include "platform/LargeMemory.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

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

// Mappings given back, kept for the next requests instead of unmapped: the
// buffers of one trace follow one another (the edge map of a raster is
// given back before the boundaries' prepared points are asked for, and a
// trace done again asks for the same buffers), and memory mapped afresh
// costs a trap and the zeroing of every page on its first touch. At most
// keptBlocks mappings of at most keptSize each are kept, the largest.
constexpr std::size_t keptBlocks = 2;
constexpr std::size_t keptSize = std::size_t(8) << 20;

class Kept {
public:
    // A kept mapping of at least `size` bytes cut to `size` (the smallest
    // that holds it), or nullptr.
    void* take(std::size_t size) {
        void* p = nullptr;
        std::size_t found = 0;
        {
            const std::lock_guard lock(mutex_);
            Block* best = nullptr;
            for (Block& b : blocks_)
                if (b.at && b.size >= size && (!best || b.size < best->size)) best = &b;
            if (!best) return nullptr;
            p = best->at;
            found = best->size;
            *best = {};
        }
        if (found > size) munmap(static_cast<char*>(p) + size, found - size);
        return p;
    }

    // Keeps the mapping at p of `size` bytes, or unmaps it (or a smaller
    // one kept) when there is no room.
    void give(void* p, std::size_t size) {
        Block dropped{p, size};
        if (size <= keptSize) {
            const std::lock_guard lock(mutex_);
            // An empty place, or else the smallest mapping kept.
            Block* place = nullptr;
            for (Block& b : blocks_)
                if (!place || (place->at && (!b.at || b.size < place->size))) place = &b;
            if (!place->at || place->size < size) std::swap(*place, dropped);
        }
        if (dropped.at) munmap(dropped.at, dropped.size);
    }

private:
    struct Block {
        void* at = nullptr;
        std::size_t size = 0;
    };
    std::mutex mutex_;
    std::array<Block, keptBlocks> blocks_{};
};

// Never destroyed: memory may be given back by other objects' destructors
// at exit.
Kept& kept() {
    static Kept* const k = new Kept;
    return *k;
}
#endif

} // namespace

namespace {

void* allocateFrom(std::size_t bytes, bool zeroed) {
    if (bytes == 0) bytes = 1;
#if defined(__linux__)
    if (bytes >= threshold && bytes <= std::size_t(-1) / 2) {
        // A mapping one huge page longer than needed, trimmed to whole huge
        // pages on a huge-page boundary: only those can be backed by one.
        const std::size_t size = mappedSize(bytes);
        if (void* p = kept().take(size)) {
            // A kept block still holds what its last owner wrote.
            if (zeroed) std::memset(p, 0, bytes);
            return p;
        }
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
    return zeroed ? std::calloc(bytes, 1) : std::malloc(bytes);
}

} // namespace

void* allocate(std::size_t bytes) {
    return allocateFrom(bytes, false);
}

void* allocateZeroed(std::size_t bytes) {
    return allocateFrom(bytes, true);
}

void release(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes == 0) bytes = 1;
#if defined(__linux__)
    if (bytes >= threshold && bytes <= std::size_t(-1) / 2) {
        kept().give(p, mappedSize(bytes));
        return;
    }
#endif
    std::free(p);
}

} // namespace kestrova::LargeMemory
