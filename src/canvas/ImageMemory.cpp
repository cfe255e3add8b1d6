#include "canvas/ImageMemory.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdlib>
#include <deque>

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

struct Kept {
    QMutex lock;
    std::deque<Block> blocks; // the most recently returned last
};

Kept& kept() {
    // Never destroyed: bitmaps may go after the program's statics do.
    static Kept* memory = new Kept;
    return *memory;
}

struct Owner {
    Block block;
};

void giveBack(void* info) {
    auto* owner = static_cast<Owner*>(info);
    const Block block = owner->block;
    delete owner;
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

} // namespace

QImage reusedImage(QSize size) {
    constexpr QImage::Format format = QImage::Format_ARGB32_Premultiplied;
    if (size.isEmpty() || size.width() > (1 << 20) || size.height() > (1 << 20))
        return QImage(size, format);
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(size.height());
    if (bytes < smallestKept) return QImage(size, format);
    Block block;
    {
        Kept& memory = kept();
        QMutexLocker locker(&memory.lock);
        // The smallest block that holds it without wasting much; the newest
        // of equal ones.
        auto best = memory.blocks.end();
        for (auto it = memory.blocks.begin(); it != memory.blocks.end(); ++it)
            if (it->bytes >= bytes && double(bytes) >= leastShare * double(it->bytes) &&
                (best == memory.blocks.end() || it->bytes <= best->bytes))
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
        const std::size_t room = bytes + bytes / 8;
        block.data = std::malloc(room);
        block.bytes = room;
        if (!block.data) return {};
    }
    auto* owner = new Owner{block};
    QImage image(static_cast<uchar*>(block.data), size.width(), size.height(), bytesPerLine, format,
                 giveBack, owner);
    if (image.isNull()) giveBack(owner);
    return image;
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
