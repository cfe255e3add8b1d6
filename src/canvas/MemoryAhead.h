#pragma once
// Memory for the canvas's large bitmaps made ready ahead of them, off the
// window's thread (ImageMemory.cpp): the first touch of fresh memory maps
// it a page at a time, which for a bitmap of the canvas's size takes longer
// than a frame.

#include <QSize>

#include <functional>

class QObject;

namespace kestrova {

// Whether a bitmap of `size` made now (reusedImage) finds memory touched
// before: kept memory of about its size, or a bitmap small enough to come
// from the allocator. When it would not, fresh memory for it is touched on
// another thread (a block at a time) and kept, and `ready(true)` runs on
// the thread of `context` once it is, unless `context` went meanwhile;
// `ready(false)` when no memory could be had. Main thread.
bool imageMemoryReady(QSize size, QObject* context, std::function<void(bool touched)> ready);

// For tests: fresh blocks reusedImage took from the system on the calling
// thread.
int freshImageBlocks();
// For tests: fresh memory fails while set, as it does when the system has
// none to give.
void refuseFreshImageMemory(bool refuse);

} // namespace kestrova
