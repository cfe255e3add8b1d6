#pragma once
// Memory for the canvas's large bitmaps made ready ahead of them, off the
// window's thread (ImageMemory.cpp): the first touch of fresh memory maps
// it a page at a time, which for a bitmap of the canvas's size takes longer
// than a frame.

#include <QSize>

#include <functional>

class QObject;

namespace kestrova {

// Whether `count` bitmaps of `size` made now one after another
// (reusedImage) find memory touched before: kept memory of about their
// size, or bitmaps small enough to come from the allocator. When they
// would not, fresh memory for those lacking it is touched on other
// threads, a block on each at once, and kept, and `ready(true)` runs on
// the thread of `context` once all are, unless `context` went meanwhile;
// `ready(false)` when some memory could not be had. While blocks are
// touched for an earlier call, a call waits for them and then asks again.
// No more than the blocks kept for reuse (three) are touched at once.
// Main thread.
bool imageMemoryReady(QSize size, QObject* context, std::function<void(bool touched)> ready,
                      int count = 1);

// For tests: fresh blocks reusedImage took from the system on the calling
// thread.
int freshImageBlocks();
// For tests: fresh memory fails while set, as it does when the system has
// none to give.
void refuseFreshImageMemory(bool refuse);

} // namespace kestrova
