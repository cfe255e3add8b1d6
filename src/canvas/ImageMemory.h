#pragma once
// Memory for the canvas's large bitmaps (the scene, a nudge's interim
// picture, the die line and other overlays), kept for the next one when a
// bitmap goes. Memory fresh from the system costs more to touch for the
// first time than the drawing into it: at two pixels per point a canvas
// bitmap is tens of megabytes, and its first touch alone takes longer than
// a frame on a busy machine.

#include <QImage>
#include <QSize>

#include <cstddef>

namespace kestrova {

// A bitmap of `size` in Format_ARGB32_Premultiplied whose pixels are not
// cleared (as QImage's own constructor). A large one takes the memory of
// one that went before when there is such memory of about its size; its
// own returns there when it goes (a few bitmaps' worth are kept, the
// least recently returned given back first). Null when it cannot be made.
// Any thread.
QImage reusedImage(QSize size);

// For tests: the bytes of memory kept for reuse, and emptying it.
std::size_t keptImageBytes();
void dropKeptImageMemory();

} // namespace kestrova
