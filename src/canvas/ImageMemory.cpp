#include "canvas/ImageMemory.h"
#include "canvas/MemoryAhead.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kestrova {

namespace {

// Bitmaps smaller than this come from the allocator as usual.
constexpr std::size_t smallestKept = std::size_t(1) << 20;
// At most this many blocks are kept, and a block serves a bitmap that
// needs at least this share of it.
constexpr std::size_t mostKept = 3;
constexpr double leastShare = 0.8;

struct Block {
    void* data = nullptr;
    std::size_t bytes = 0;
};

#if defined(__linux__)
// Fresh blocks at least this large lie on huge pages where the system
// offers them: mapped on first touch a page of 4 KiB at a time, a bitmap
// of tens of megabytes takes thousands of faults, which on a busy machine
// cost more than a hundred milliseconds; on pages of 2 MiB it takes a few.
constexpr std::size_t hugePage = std::size_t(2) << 20;
constexpr std::size_t smallestOnHugePages = 2 * hugePage;
#endif

// Set by tests to have fresh blocks fail as they do without memory.
std::atomic<bool> refusingFresh{false};

// A fresh block of at least `bytes`; null without memory.
Block freshBlock(std::size_t bytes) {
    if (refusingFresh.load(std::memory_order_relaxed)) return {};
#if defined(__linux__)
    if (bytes >= smallestOnHugePages) {
        const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
        void* data = nullptr;
        if (posix_memalign(&data, hugePage, rounded) == 0 && data) {
            // Only advice: without huge pages the block is used as it is.
            // Its size stays the one asked for, which decides the bitmaps
            // it serves.
            madvise(data, rounded, MADV_HUGEPAGE);
            return Block{data, bytes};
        }
        return {};
    }
#endif
    void* data = std::malloc(bytes);
    return data ? Block{data, bytes} : Block{};
}

// Who waits for memory touched on another thread.
struct Waiter {
    QPointer<QObject> context;
    std::function<void(bool)> ready;
};

struct Kept {
    QMutex lock;
    std::deque<Block> blocks; // the most recently returned last
    int touching = 0;         // blocks being touched on other threads
    bool touchFailed = false; // one of them could not be had
    std::vector<Waiter> waiters;
};

// Fresh blocks taken from the system by reusedImage on each thread.
thread_local int freshBlocksHere = 0;

// The bytes of a bitmap of `size` that takes kept memory; 0 for one that
// comes from the allocator as usual.
std::size_t keptBytes(QSize size) {
    if (size.isEmpty() || size.width() > (1 << 20) || size.height() > (1 << 20)) return 0;
    const std::size_t bytes = std::size_t(size.width()) * 4 * std::size_t(size.height());
    return bytes < smallestKept ? 0 : bytes;
}

// Whether a kept block serves a bitmap of `bytes`: it holds it without
// wasting much.
bool serves(const Block& block, std::size_t bytes) {
    return block.bytes >= bytes && double(bytes) >= leastShare * double(block.bytes);
}

Kept& kept() {
    // Never destroyed: bitmaps may go after the program's statics do.
    static Kept* memory = new Kept;
    return *memory;
}

struct Owner {
    Block block;
};

// Keeps a block for the next bitmap; the oldest goes when too many are.
void keep(Block block) {
    Kept& memory = kept();
    Block dropped;
    {
        QMutexLocker locker(&memory.lock);
        memory.blocks.push_back(block);
        if (memory.blocks.size() > mostKept) {
            dropped = memory.blocks.front();
            memory.blocks.pop_front();
        }
    }
    std::free(dropped.data);
}

void giveBack(void* info) {
    auto* owner = static_cast<Owner*>(info);
    const Block block = owner->block;
    delete owner;
    keep(block);
}

} // namespace

QImage reusedImage(QSize size) {
    constexpr QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    const std::size_t bytes = keptBytes(size);
    if (bytes == 0) return QImage(size, format);
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    Block block;
    {
        Kept& memory = kept();
        QMutexLocker locker(&memory.lock);
        // The smallest block that holds it without wasting much; the newest
        // of equal ones.
        auto best = memory.blocks.end();
        for (auto it = memory.blocks.begin(); it != memory.blocks.end(); ++it)
            if (serves(*it, bytes) && (best == memory.blocks.end() || it->bytes <= best->bytes))
                best = it;
        if (best != memory.blocks.end()) {
            block = *best;
            memory.blocks.erase(best);
        }
    }
    if (!block.data) {
        // With room to spare: a bitmap that grows a little from one frame
        // to the next (the outlines of a rotating selection) takes this
        // memory again once it goes, not fresh memory each time.
        block = freshBlock(bytes + bytes / 8);
        if (!block.data) return {};
        ++freshBlocksHere;
    }
    auto* owner = new Owner{block};
    QImage image(static_cast<uchar*>(block.data), size.width(), size.height(), bytesPerLine, format,
                 giveBack, owner);
    if (image.isNull()) giveBack(owner);
    return image;
}

bool imageMemoryReady(QSize size, QObject* context, std::function<void(bool)> ready, int count) {
    const std::size_t bytes = keptBytes(size);
    if (bytes == 0) return true;
    // No more than are kept: a block touched beyond them would be let go.
    count = std::clamp(count, 1, int(mostKept));
    Kept& memory = kept();
    int fresh = 0;
    {
        QMutexLocker locker(&memory.lock);
        int serving = 0;
        for (const Block& block : memory.blocks)
            if (serves(block, bytes)) ++serving;
        if (serving >= count) return true;
        memory.waiters.push_back(Waiter{context, std::move(ready)});
        // Those waiting for blocks being touched ask again once they are.
        if (memory.touching > 0) return false;
        fresh = count - serving;
        memory.touching = fresh;
        memory.touchFailed = false;
    }
    // Each block on a thread of its own: a first touch costs its time in
    // faults, which threads take at once.
    for (int i = 0; i < fresh; ++i) {
        QThreadPool::globalInstance()->start([bytes] {
            // Every page written once, here: the bitmap made of it later
            // finds it mapped.
            const Block block = freshBlock(bytes + bytes / 8);
            if (block.data) {
                std::memset(block.data, 0, block.bytes);
                keep(block);
            }
            Kept& memory = kept();
            std::vector<Waiter> waiters;
            bool touched = true;
            {
                QMutexLocker locker(&memory.lock);
                if (!block.data) memory.touchFailed = true;
                if (--memory.touching > 0) return;
                touched = !memory.touchFailed;
                waiters.swap(memory.waiters);
            }
            // Without memory the waiters are told so: what they would make
            // ahead is made when it is needed, and none waits for ever.
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [waiters = std::move(waiters), touched] {
                        for (const Waiter& waiter : waiters)
                            if (waiter.context) waiter.ready(touched);
                    },
                    Qt::QueuedConnection);
        });
    }
    return false;
}

void refuseFreshImageMemory(bool refuse) {
    refusingFresh.store(refuse, std::memory_order_relaxed);
}

int freshImageBlocks() {
    return freshBlocksHere;
}

std::size_t keptImageBytes() {
    Kept& memory = kept();
    QMutexLocker locker(&memory.lock);
    std::size_t bytes = 0;
    for (const Block& block : memory.blocks)
        bytes += block.bytes;
    return bytes;
}

void dropKeptImageMemory() {
    Kept& memory = kept();
    std::deque<Block> blocks;
    {
        QMutexLocker locker(&memory.lock);
        blocks.swap(memory.blocks);
    }
    for (const Block& block : blocks)
        std::free(block.data);
}

} // namespace kestrova
