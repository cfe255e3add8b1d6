#pragma once
// Where items lie in the drawing, their outlines in drawing coordinates and
// whether a point touches them, with caches so that redraws, drags and
// pointer moves do not lay out text or rebuild paths again.
//
// An item's local space is that of its own geometry (rectangle and ellipse
// from (0, 0) to (w, h), path nodes, text from the top-left of its layout,
// picture from (0, 0) to (width, height)); its transform maps local space to
// world space. A group's transform does not apply to its children: every
// child carries its own transform into world space.
//
// The caches hold derived data only: emptying them changes no result, only
// the time taken. They are emptied whenever fontsChanged is posted, since a
// font arriving changes text layouts and everything built from them.
//
// Bad input gives empty answers: a transform that is not finite gives no
// world path, no world sub-paths, null world bounds and no hit.
//
// Main thread only.

#include "model/Item.h"
#include "platform/NotificationCenter.h"
#include "platform/Path.h"
#include "platform/Rect.h"
#include "text/TextLayout.h"

#include <QHash>
#include <QList>

#include <cstdint>
#include <memory>
#include <optional>

namespace kestrova {

class Geometry {
public:
    // The process-wide instance, created on first use.
    static Geometry& shared();
    // Replaces the process-wide instance by a fresh one with empty caches
    // (tests start from a known state with it).
    static void resetShared();

    // Observes fontsChanged on `center` for as long as it lives.
    explicit Geometry(NotificationCenter& center = NotificationCenter::shared());
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;

    // The layout of a TextSpec, shared with every caller. At most
    // 500 layouts are kept: the cache is emptied before storing a 502nd.
    TextLayoutPtr layout(const TextSpec& textSpec);

    // The outline in local space; none for pictures and groups.
    std::optional<Path> localPath(const Item& item);
    // The outline in world space; none for pictures and groups. While the
    // item's kind, transform and effective corner radius stay equal, every
    // call returns the very same path (shared storage).
    std::optional<Path> worldPath(const Item& item);
    // The sub-paths in world space; with `rounded`, a path item's corner
    // radius rounds the corners after the transform (world units).
    QList<SubPath> worldSubPaths(const Item& item, bool rounded);

    // The local bounds: the rectangle's or ellipse's box, the path's tight
    // bounds (zero rectangle for no sub-paths), the text box (at least 1
    // wide), the picture's frame; a group's world bounds.
    Rect localBounds(const Item& item);
    // The world bounds; null for a group without visible children. Shapes
    // with zero width or height are grown to 0.02 across that side.
    Rect worldBounds(const Item& item);
    // The union of the world bounds of every item, hidden ones included.
    Rect bounds(const QList<Item>& items);

    // Whether a world point touches the item within tol world units: the
    // fill (under the item's fill rule) when it has one, and a band around
    // the outline as wide as the stroke or 2·tol, whichever is wider. Text
    // and pictures are hit inside their box grown by tol. Hidden items are
    // never hit; a group is hit when one of its children is.
    bool hit(const Item& item, Point p, double tol);

    // Empties every cache.
    void flush();
    // Changes whenever the caches are emptied, and differs between
    // instances: results derived from this cache (such as a remembered ink
    // area) are valid while it stays the same.
    std::uint64_t generation() const { return generation_; }

    // Cache sizes, for tests and diagnostics.
    int layoutCount() const { return int(layouts_.size()); }
    int pathCount() const { return int(paths_.size()); }
    int hitOutlineCount() const { return int(hitOutlines_.size()); }
    int groupBoundsCount() const { return int(groups_.size()); }

    static constexpr int maxLayouts = 500;
    static constexpr int maxHitOutlines = 2000;
    static constexpr int maxGroupBounds = 2000;

    struct HitOutline;

private:
    struct PathEntry {
        Kind kind;
        AffineTransform transform;
        double radius = 0;
        Path path;
        std::optional<Rect> bounds; // the world bounds, once asked for
        std::optional<Path> local;  // the outline before the transform (no rounding)
    };
    // A group's world bounds, valid while the group's kind (and with it
    // every child) is the very same.
    struct GroupEntry {
        Kind kind;
        Rect bounds;
    };
    struct HitEntry {
        Path source;
        double width = 0;
        std::shared_ptr<const HitOutline> outline;
    };

    // The cached world path of a shape or text, made when missing or
    // stale; null for pictures, groups, transforms that are not finite and
    // kinds without an outline.
    PathEntry* pathEntry(const Item& item);
    std::shared_ptr<const HitOutline> hitOutline(const Item& item, const Path& path, double width);

    QHash<TextSpec, TextLayoutPtr> layouts_;
    QHash<Uuid, PathEntry> paths_;
    QHash<Uuid, GroupEntry> groups_;
    QHash<Uuid, HitEntry> hitOutlines_;
    std::uint64_t generation_ = 0;
    ObserverToken fontsObserver_;
};

} // namespace kestrova
