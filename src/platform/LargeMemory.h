#pragma once
// Memory for large buffers (a picture's pixels, a raster and the maps made
// from it) in huge pages where the system hands them out on request. Every
// first touch of a normal page traps into the kernel, which on a virtual
// machine costs tens of microseconds, far more than working on its bytes; a
// huge page is mapped by one trap. Smaller requests, and systems without
// huge pages, get ordinary memory.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace kestrova::LargeMemory {

// The smallest request given its own mapping: 64 ordinary pages. Zeroing
// a huge page on its first touch costs about as much as a dozen or two
// ordinary pages' traps, so a buffer this large is cheaper in one even when
// it fills only an eighth of it; the buffers are short-lived (a picture
// being traced, its raster and the maps made from it).
inline constexpr std::size_t threshold = std::size_t(256) << 10;
// The size of a huge page where the system has them.
inline constexpr std::size_t hugePage = std::size_t(2) << 20;

// `bytes` of memory aligned for any type; nullptr when none is left. Safe on
// any thread.
void* allocate(std::size_t bytes);
// As allocate, with every byte zero: for a buffer whose writer may leave
// parts of it unwritten (a picture reader stopping at a cut-short file).
void* allocateZeroed(std::size_t bytes);
// Frees what allocate(bytes) gave, told the same `bytes`. The last few large
// blocks freed are kept mapped for later requests rather than given back to
// the system at once.
void release(void* p, std::size_t bytes) noexcept;

// An allocator for standard containers whose large blocks come from
// allocate(). Elements made without a value are default-initialised, so a
// list of plain numbers made or grown to a size holds whatever its memory
// held: its writer fills it, rather than it being zeroed first and then
// overwritten (a raster's megabytes each time).
template <typename T> struct Allocator {
    using value_type = T;

    Allocator() = default;
    template <typename U> Allocator(const Allocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        void* p = LargeMemory::allocate(n * sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) noexcept { LargeMemory::release(p, n * sizeof(T)); }

    template <typename U> void construct(U* p) noexcept(noexcept(::new (static_cast<void*>(p)) U)) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <typename U> friend bool operator==(const Allocator&, const Allocator<U>&) {
        return true;
    }
};

// Room for `count` elements from allocate(), given back when the block
// ends. The elements are left as the memory holds them, not even
// default-initialised, for a writer that writes every element before it
// reads it: only for types that need no constructing or destroying beyond
// their bytes. Throws std::bad_alloc when memory runs out.
template <typename T> class Block {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    explicit Block(std::size_t count) : count_(count) {
        if (count > std::size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        data_ = static_cast<T*>(LargeMemory::allocate(count * sizeof(T)));
        if (!data_) throw std::bad_alloc();
    }
    ~Block() { LargeMemory::release(data_, count_ * sizeof(T)); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    T* data() const { return data_; }
    std::size_t size() const { return count_; }

private:
    T* data_ = nullptr;
    std::size_t count_ = 0;
};

} // namespace kestrova::LargeMemory
