/*
 * Turns a placed picture into a world-space region by decoding it, tracing its alpha into
 * flattened local polygons, mapping those by the item's transform and uniting them. Local outlines
 * are remembered in one process-wide map keyed by item id, and moving an item therefore costs only
 * the mapping and the union. The map is touched only with its lock held. Entries stay until a new
 * picture replaces them or the map is cleared.
 */
#include "pathops/ImageArea.h"

#include "model/PathGeometry.h"
#include "pathops/PathOps.h"
#include "pathops/PictureDecoder.h"
#include "pathops/Tracer.h"

#include <QHash>
#include <QMutex>

#include <cmath>

namespace kestrova::PathOps {

namespace {

struct PictureOutline {
    // Holding a share keeps the buffer alive, so an equal address in samePicture cannot be a freed
    // buffer reused for another picture.
    QByteArray data;     // shared with the item, not copied
    PolygonList outline; // local space
};

// The bytes the outline was traced from: shared storage answers at once,
// other bytes are compared only when the sizes agree.
bool samePicture(const QByteArray& a, const QByteArray& b) {
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

QHash<Uuid, PictureOutline>& outlines() {
    static QHash<Uuid, PictureOutline> cache;
    return cache;
}

QMutex& outlinesLock() {
    static QMutex lock;
    return lock;
}

// Fixed tracing options for picture outlines: a little tighter than the
// interactive trace's default.
Tracer::Options outlineOptions() {
    Tracer::Options o;
    o.threshold = 128;
    o.paths = 80;
    o.corners = 50;
    o.noise = 25;
    o.invert = false;
    return o;
}

PolygonList traceOutline(const ImageSpec& picture) {
    PolygonList frame{
        {{0, 0}, {picture.width, 0}, {picture.width, picture.height}, {0, picture.height}}};
    const QImage image = PictureDecoder::decode(picture.data);
    if (image.isNull()) return frame;
    const std::optional<Tracer::Bitmap> alpha = Tracer::alphaBitmap(image);
    if (!alpha) return frame;
    const QList<SubPath> traced = Tracer::trace(*alpha, outlineOptions());
    // The trace is in bitmap pixels: a picture 50 wide with a bitmap of 200 columns scales by
    // 0.25, taking pixel x 120 to 30.
    const AffineTransform toLocal =
        AffineTransform::scale(picture.width / alpha->w, picture.height / alpha->h);
    return flattenedPolygons(applying(traced, toLocal));
}

} // namespace

PolygonList pictureOutline(const Item& item) {
    const ImageSpec* picture = item.kind.asImage();
    if (!picture) return {};
    {
        QMutexLocker locker(&outlinesLock());
        const auto& cache = outlines();
        if (auto it = cache.constFind(item.id);
            it != cache.constEnd() && samePicture(it->data, picture->data))
            return it->outline;
    }
    PolygonList outline = traceOutline(*picture);
    QMutexLocker locker(&outlinesLock());
    // Replaces any entry of the same id, so an item keeps one outline however often its picture
    // changes.
    outlines().insert(item.id, PictureOutline{picture->data, outline});
    return outline;
}

PolygonList imageArea(const Item& item) {
    if (!item.kind.isImage() || !item.transform.isFinite()) return {};
    PolygonList world = pictureOutline(item);
    if (!item.transform.isIdentity()) {
        // This is the call's own copy; the remembered outline stays in local space.
        for (Polygon& poly : world)
            for (Point& p : poly)
                p = item.transform.map(p);
    }
    if (world.empty()) return {};
    return unite(world, FillRule::nonZero);
}

int pictureOutlineCount() {
    QMutexLocker locker(&outlinesLock());
    return int(outlines().size());
}

void clearPictureOutlines() {
    QMutexLocker locker(&outlinesLock());
    outlines() = {};
}

} // namespace kestrova::PathOps
