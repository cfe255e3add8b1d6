#pragma once
// Everything the canvas keeps between redraws to avoid drawing again: the
// scene bitmap, the picture composed with the sheet, the bitmaps of drags,
// of single costly items and of overlays, the decoded pictures, the kept
// item bounds and the item painter with its outlines. Each is made for a
// viewport (Viewport.h) and for what it shows; the canvas tells the cache
// what changed (itemsChanged, fontsChanged, appearanceChanged), and the
// cache drops what depends on it and what belongs to items that are gone.
// What only the viewport decides is checked when a bitmap is used.
//
// Main thread only.

#include "canvas/CanvasState.h"
#include "canvas/DragFrame.h"
#include "canvas/OverlayBitmap.h"
#include "canvas/Viewport.h"

#include "model/Enums.h"
#include "model/Item.h"
#include "platform/AffineTransform.h"
#include "platform/Path.h"
#include "platform/Rect.h"
#include "platform/Uuid.h"
#include "render/ItemPainter.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSet>
#include <QtGlobal>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kestrova {

// A bitmap of all the items over the whole canvas.
struct SceneBitmap {
    QImage image;
    int version = 0; // the items' version it shows
    Viewport view;
    // Items moved by part of a pixel shown from their bitmaps shifted:
    // never kept as the scene, only shown until it is drawn exactly.
    bool interim = false;
};

// What the composed picture of background, sheet and scene was made from,
// besides the appearance (whose changes drop the picture).
struct SheetKey {
    qint64 scene = 0; // the scene bitmap's identity
    QList<Board> boards;
    bool showGrid = false;
    double gridSize = 0;
    Unit unit = Unit::inch;
    std::optional<RGBA> canvasColor;
    friend bool operator==(const SheetKey&, const SheetKey&) = default;
};
struct ComposedSheet {
    SheetKey key;
    QImage image;
    // The view it was composed for: a key without items (a drag of every
    // item) is the same in every view.
    Viewport view;
};

// An item whose own bitmap is drawn a band of rows at a time, so that one
// costly item (a long outline at a deep zoom) spreads over pieces.
struct BandedItem {
    Viewport view;
    QRect content;   // all the item paints, device pixels of the canvas
    QRect area;      // the part of it the bitmap holds
    QImage image;    // the bitmap, area.size()
    int nextRow = 0; // the first row of `image` not yet drawn
    int rows = 0;    // the most rows of the next band
    // What the rows are guessed to cost against one another, summed from
    // the top: a band of rows [a, b) weighs weightAbove[b] - weightAbove[a].
    std::vector<double> weightAbove;
    // What the bands so far cost, the dearest; in a settle, of the bands
    // after the first, and until the second is drawn, what the first cost.
    double nsPerWeight = 0;
    int bands = 0;      // the bands drawn
    qint64 firstNs = 0; // what the first band cost, ns of the window thread's CPU
};
// A settle render in pieces: the items drawn back to front into `scene`,
// `from` shown scaled until the last one.
struct ScenePieces {
    SceneBitmap from;
    SceneBitmap scene;
    QList<Item> items;
    qsizetype next = 0; // the first item not yet drawn
    // The item at `next` when it is being drawn in bands.
    std::optional<BandedItem> banded;
    // What the last item drawn at once cost, ns of the window thread's CPU.
    qint64 atOnceNs = 0;
    // What a unit of row weight of the last band cost, ns; 0 before the
    // first band.
    double bandNsPerWeight = 0;
    // The rows of `scene` cleared so far: a bitmap as large as the canvas
    // is cleared over the first pieces, a block of rows at a time.
    int clearedRows = 0;
};

// Item bitmaps made ahead, between events, out to a margin past the
// canvas (CanvasView::aheadReach), so that the strips the next pan
// uncovers copy the costly items rather than draw them. The work is asked
// for by the render of a pan's strips, for the viewport it settled at:
// another viewport ends it, and an edit there begins it anew.
struct ItemsAhead {
    Viewport view;
    int version = 0;
    qsizetype next = 0; // the first top-level item not yet looked at
    // The item before `next` while it is drawn in bands.
    std::optional<BandedItem> banded;
    double nsPerWeight = 0; // what a unit of row weight of the last band cost
    bool done = false;      // every item is looked at
};

// The bitmaps a drag other than a move of whole items draws with: the
// items below the first moving one and the rest without the moving ones.
struct DragLayers {
    QImage below;             // top-level items under the first moving one; null without any
    QImage above;             // the rest, without the moving items; null without any
    QSet<Uuid> movingIDs;     // moving top-level items
    Viewport view;            // the viewport they were made for
    QList<Item> staying;      // the items they show, in drawing order
    qsizetype belowCount = 0; // how many of them `below` shows
    QList<Item> moving;       // the moving items now, in drawing order
};

// A frame of a drag whose moving items are drawn live: the picture of the
// items that stay put with the moving ones drawn exactly over it, painted
// in bands at once (LiveFrame.cpp), and what it was painted from. Redraws
// that change none of it (the pieces of the selection's outlines) copy it.
// Its bitmaps stay for the next drag, made ahead of it as the move
// layers are: fresh memory that large costs more than painting it.
struct LiveFrame {
    QImage image;       // opaque, the canvas's pixels
    QImage layer;       // the moving items alone
    Viewport view;      // the viewport it was painted at
    qint64 base = 0;    // the picture under the moving items
    qint64 above = 0;   // the layer over them; 0 without one
    int version = 0;    // the items' version
    QList<Item> moving; // the moving items as drawn
    // Whether every item of the drawing moves: the layer is then the
    // scene bitmap of those items.
    bool whole = false;
    // Painted on other threads for a step of a resize or rotation of many
    // items: `image` holds the selection's outlines too, and this is the
    // selection frame and the guides shown with them.
    bool outlined = false;
    SelFrame selection;
    QList<std::pair<Point, Point>> guides;
    QList<Item> selected;  // the items whose outlines are drawn
    QImage outlines;       // those outlines alone, the canvas's pixels and a margin
    QRectF outlineExtent;  // view points those outlines and their pen cover
    bool labelled = false; // the artboards' labels painted in, under the outlines
};

// For tests: while closed, a frame painted on other threads waits before
// it paints anything, unless the window's thread waits for that frame:
// then the gate opens, and the wait is counted (a test sees it instead of
// hanging).
class LiveFrameGate {
public:
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            closed_ = false;
        }
        opened_.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return !closed_; });
    }
    void waitedOn() {
        {
            std::lock_guard lock(mutex_);
            ++waits_;
        }
        open();
    }
    // The window thread's waits for a frame so far.
    int waits() {
        std::lock_guard lock(mutex_);
        return waits_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool closed_ = false;
    int waits_ = 0;
};

// An item's bitmap lies on the device-pixel grid of the viewport it was
// made for, anchored to the world: it serves every viewport that grid
// shifts to (a pan by whole pixels) while it covers what of the item
// shows there.
struct ItemBitmap {
    Item item;
    Viewport view;
    QRect content; // all the item paints, device pixels from the anchor
    QRect pixels;  // what the bitmap holds, device pixels from the anchor
    QImage image;
};

// The pictures of the items that stay put in a move drag. The bitmaps are
// kept after the drag and painted again for the next one: fresh memory for
// canvas-sized bitmaps costs more than painting them.
struct MoveLayers {
    bool valid = false;
    Viewport view;
    SheetKey sheet;
    QList<Uuid> movingIDs; // the moving top-level items, in drawing order
    QList<Item> staying;   // the other top-level items, in drawing order
    qsizetype below = 0;   // how many of them are below the first moving one
    QImage base;           // the background with the lower items, opaque
    QImage above;          // the upper items
    QImage still;          // base with the upper items over it
    bool hasAbove = false; // whether any item is above the moving ones
    int serial = 0;        // counts the times they were painted
    // How many of base, above and still are painted for the items and view
    // above while they are made one per turn, ahead of a drag; 0 once
    // valid or dropped.
    int painted = 0;

    // The pictures no longer serve; their memory stays for the next ones.
    void drop() {
        valid = false;
        painted = 0;
    }
};

// Geometry's world bounds of an item, kept with what they depend on.
struct BoundsEntry {
    Kind kind;
    AffineTransform transform;
    std::optional<double> cornerRadius;
    Rect bounds;
};

// What a bitmap of item outlines shows.
struct OutlinesKey {
    QList<Item> items;
    QRgb colour = 0;
    friend bool operator==(const OutlinesKey&, const OutlinesKey&) = default;
};
struct OverlayBitmaps {
    OverlayBitmap<OutlinesKey> selection; // of several selected items
    OverlayBitmap<OutlinesKey> hover;
    OverlayBitmap<TracePreview> trace;
    OverlayBitmap<Path> dieLine;
};

class RenderCache {
public:
    // `pixelsPerPoint` answers the device pixels per world point that
    // pictures are drawn at now (zoom × density).
    explicit RenderCache(std::function<double()> pixelsPerPoint);
    RenderCache(const RenderCache&) = delete;
    RenderCache& operator=(const RenderCache&) = delete;

    // ---- What changed -------------------------------------------------------

    // The drawing's top-level items went from `before` to `now`. The scene
    // is rendered again; what was made of a changed item goes, except the
    // bitmap of an item that only moved by whole device pixels (it moves
    // with the item when next drawn); what belongs to items no longer in
    // the drawing, at any depth, goes (an undo that brings one back has it
    // made again).
    void itemsChanged(const QList<Item>& before, const QList<Item>& now);
    // Texts look different: their bounds and every bitmap go.
    void fontsChanged();
    // The light or dark appearance changed: the pictures holding the
    // background (the composed sheet, the move layers) go.
    void appearanceChanged();

    // Forgets the bitmaps of a move drag; the move layers' memory stays
    // for the next drag.
    void dropMoveBitmaps();

    // ---- Pictures -----------------------------------------------------------

    // The decoded picture, or null when the data cannot be decoded.
    QImage decodedImage(const Item& item, const ImageSpec& imageSpec);
    // The picture to draw at `pixelsPerPoint` device pixels per world point:
    // the decoded one, or a copy downscaled to a power of two above the
    // shown pixel width once the picture is more than 1.5 times wider than
    // shown.
    QImage screenImage(const Item& item, const ImageSpec& imageSpec, const QImage& decoded,
                       double pixelsPerPoint);
    // Decoded pictures and downscaled copies held, for tests.
    qsizetype decodedCount() const { return decoded_.size(); }
    qsizetype screenImageCount() const { return screenImages_.size(); }
    bool holdsDecoded(const Uuid& id) const { return decoded_.contains(id); }
    bool holdsScreenImage(const Uuid& id) const { return screenImages_.contains(id); }
    // The pixel width a downscaled copy was asked for; 0 without one.
    double screenImageWidth(const Uuid& id) const { return screenImages_.value(id).width; }

    // ---- The caches ---------------------------------------------------------
    // The canvas's parts make and use these; the entry points above keep
    // them consistent with the drawing.

    int version = 0; // the items' version; the scene shows it when equal
    // The top-level items of the version before `version`, when the last
    // change of version was one of the items: a scene of that version
    // shows them. Gone once a scene is rendered.
    struct ItemsBefore {
        int version = 0;
        QList<Item> items;
    };
    std::optional<ItemsBefore> itemsBefore;
    std::optional<SceneBitmap> scene;
    // The scene bitmap the last settle dropped, until the next render
    // takes what it can of it.
    std::optional<SceneBitmap> settledFrom;
    std::optional<ScenePieces> pieces;
    // What the first band of the last item drawn in bands by a settle
    // cost, ns: an item's first band costs more than its rows say (the
    // item's outline is taken up, its bitmap's memory first touched).
    qint64 firstBandNs = 0;
    // What drawing an item at once last cost in a settle, ns, and the zoom
    // it was drawn at: the next settle guesses from it whether the item
    // fits the rest of a piece, or is better drawn in bands.
    struct AtOnceCost {
        qint64 ns = 0;
        double zoom = 0;
    };
    QHash<Uuid, AtOnceCost> atOnceCosts;
    std::optional<ItemsAhead> ahead;
    std::optional<ComposedSheet> composed;
    std::optional<DragLayers> dragLayers;
    std::optional<LiveFrame> liveFrame;
    std::optional<MovingBitmaps> movingBitmaps;
    MoveLayers moveLayers;
    // Bitmaps of single top-level items that are costly to draw (texts,
    // pictures, long paths), made at the viewport they were rendered for:
    // when the scene is rendered again with those items unchanged (an edit
    // elsewhere, the drag bitmaps), they are copied instead of drawn.
    // Copying an item's own pixels onto the layer gives the picture that
    // drawing it there would give.
    QHash<Uuid, ItemBitmap> itemBitmaps;
    // Kept by const look-ups (CanvasView::worldBounds).
    mutable QHash<Uuid, BoundsEntry> bounds;
    // A blurred square of the artboard shadow, cut into nine pieces when
    // drawn; made for one density.
    QImage shadowPatch;
    double shadowDensity = 0;
    OverlayBitmaps overlays;
    // Draws the items as the print image and the developer pictures do,
    // keeping their painter paths; pictures come from the caches above.
    ItemPainter painter;

private:
    // Decoded pictures by item, with the bytes they were decoded from (kept
    // so that a later look-up can tell the very same data at once).
    struct DecodedImage {
        QByteArray data;
        QImage image;
    };
    QHash<Uuid, DecodedImage> decoded_;
    // Downscaled pictures by item: the bytes, the pixel width asked for and
    // the copy.
    struct ScreenImage {
        QByteArray data;
        double width = 0;
        QImage image;
    };
    QHash<Uuid, ScreenImage> screenImages_;
};

} // namespace kestrova
