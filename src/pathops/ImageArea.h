#pragma once
// The opaque part of a placed picture as a region, for ink areas and die
// lines.
//
// A picture with see-through pixels (an alpha channel with at least one
// pixel under half opacity) is outlined by tracing its alpha; any other
// decodable picture, and an undecodable one, counts as its whole frame. The
// traced outline is kept per picture item, in the picture's local space, and
// reused while the item holds the same picture bytes, so that moving or
// resizing the item (or recomputing a preview) traces nothing again, while a
// different picture under the same id (even one of the same byte count) is
// traced afresh.
//
// Any thread: the kept outlines are shared under a lock, and a picture is
// traced outside it (two threads asking for the same new picture at once
// may both trace it).

#include "model/Item.h"
#include "platform/Point.h"

namespace kestrova::PathOps {

// The opaque part of a picture item in world coordinates, united under the
// non-zero rule; empty for other items, pictures without size and a
// transform that is not finite.
PolygonList imageArea(const Item& item);

// The picture outline in local space (0, 0)…(width, height), traced or taken
// from the cache.
PolygonList pictureOutline(const Item& item);

// Number of cached picture outlines, and emptying the cache (for tests).
int pictureOutlineCount();
void clearPictureOutlines();

} // namespace kestrova::PathOps
