#include "canvas/RenderCache.h"

#include "canvas/SceneReuse.h"

#include "pathops/PictureDecoder.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

// Every id in `item`, at any depth.
void gatherIDs(const Item& item, QSet<Uuid>& ids) {
    ids.insert(item.id);
    if (const QList<Item>* children = item.kind.asGroup())
        for (const Item& child : *children)
            gatherIDs(child, ids);
}

// Whether the cached bytes are the item's: the very same buffer at once,
// else equal bytes (taking over the new buffer so the next look-up is
// quick).
bool sameData(QByteArray& cached, const QByteArray& data) {
    if (cached.isSharedWith(data)) return true;
    if (cached.size() != data.size() || cached != data) return false;
    cached = data;
    return true;
}

} // namespace

RenderCache::RenderCache(std::function<double()> pixelsPerPoint)
    : painter(
          [this, scale = std::move(pixelsPerPoint)](const Item& item, const ImageSpec& picture) {
              const QImage decoded = decodedImage(item, picture);
              return decoded.isNull() ? decoded : screenImage(item, picture, decoded, scale());
          }) {}

void RenderCache::itemsChanged(const QList<Item>& before, const QList<Item>& now) {
    itemsBefore = ItemsBefore{version, before};
    ++version;
    // Ids under the changed items before and now: those only before are
    // gone (an id moved to another top-level item changed that one too).
    // Only groups hold other ids, so a changed leaf that keeps its id
    // loses none; the steps of a drag change many leaves at a time.
    QSet<Uuid> old, current;
    auto changed = [&](const Item& item, const Item* after) {
        if (auto found = itemBitmaps.find(item.id); found != itemBitmaps.end()) {
            // A move by whole device pixels moves the bitmap when it is
            // next drawn, a move by part of a pixel shows it shifted until
            // the item is drawn again; anything else draws the item again.
            const double scale = found->view.zoom * found->view.density;
            if (!after || !pixelMove(found->item, *after, scale)) itemBitmaps.erase(found);
        }
        if (!after) {
            gatherIDs(item, old);
        } else if (item.kind.asGroup() || after->kind.asGroup()) {
            gatherIDs(item, old);
            gatherIDs(*after, current);
        }
    };
    const bool sameOrder = before.size() == now.size() &&
                           std::equal(before.begin(), before.end(), now.begin(),
                                      [](const Item& a, const Item& b) { return a.id == b.id; });
    if (sameOrder) {
        for (qsizetype i = 0; i < before.size(); ++i)
            if (!(before[i] == now[i])) changed(before[i], &now[i]);
    } else {
        QHash<Uuid, const Item*> is;
        is.reserve(now.size());
        for (const Item& item : now)
            is.insert(item.id, &item);
        QSet<Uuid> was;
        was.reserve(before.size());
        for (const Item& item : before) {
            was.insert(item.id);
            const Item* after = is.value(item.id);
            if (!after || !(*after == item)) changed(item, after);
        }
        // Top-level items that are new may hold ids that were deeper.
        for (const Item& item : now)
            if (!was.contains(item.id)) gatherIDs(item, current);
    }
    QSet<Uuid> gone;
    for (const Uuid& id : std::as_const(old))
        if (!current.contains(id)) gone.insert(id);
    if (gone.isEmpty()) return;
    decoded_.removeIf([&](const auto& entry) { return gone.contains(entry.key()); });
    screenImages_.removeIf([&](const auto& entry) { return gone.contains(entry.key()); });
    bounds.removeIf([&](const auto& entry) { return gone.contains(entry.key()); });
    painter.forget(gone);
}

void RenderCache::fontsChanged() {
    bounds.clear(); // text boxes and text bitmaps depend on the fonts
    itemBitmaps.clear();
    dragLayers.reset();
    dropMoveBitmaps();
    ++version;
}

void RenderCache::appearanceChanged() {
    // The items look the same in either appearance; the background without
    // a canvas colour of the drawing's does not.
    composed.reset();
    moveLayers.drop();
}

void RenderCache::dropMoveBitmaps() {
    moveLayers.drop(); // the bitmaps stay for the next drag
    movingBitmaps.reset();
}

QImage RenderCache::decodedImage(const Item& item, const ImageSpec& imageSpec) {
    auto found = decoded_.find(item.id);
    if (found != decoded_.end() && sameData(found->data, imageSpec.data)) return found->image;
    QImage image = PictureDecoder::decode(imageSpec.data);
    if (image.isNull()) return {};
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    decoded_.insert(item.id, DecodedImage{imageSpec.data, image});
    return image;
}

QImage RenderCache::screenImage(const Item& item, const ImageSpec& imageSpec, const QImage& decoded,
                                double pixelsPerPoint) {
    const double target =
        std::hypot(item.transform.a, item.transform.b) * imageSpec.width * pixelsPerPoint;
    if (!(target > 0) || !(decoded.width() > 1.5 * target)) return decoded;
    // Copies are made again only when the shown size crosses a power of two.
    const double t = std::exp2(std::ceil(std::log2(target)));
    auto found = screenImages_.find(item.id);
    if (found != screenImages_.end() && found->width == t && sameData(found->data, imageSpec.data))
        return found->image;
    // At least one pixel: a picture shown smaller than that is not worth
    // drawing from its full size.
    const int w = std::max(1, int(std::min(t, double(decoded.width()))));
    const int h = std::max(1, int(double(decoded.height()) * w / decoded.width()));
    const QImage copy = decoded.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (copy.isNull()) return decoded;
    screenImages_.insert(item.id, ScreenImage{imageSpec.data, t, copy});
    return copy;
}

} // namespace kestrova
