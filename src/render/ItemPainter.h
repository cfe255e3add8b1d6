#pragma once
// Items drawn with a QPainter: the one way an item looks, wherever it is
// drawn (the canvas, the print image, the developer pictures of windows).
//
// The painter's transform maps world points (y down) to the device; an
// item's own transform is already in its world path. Fills and strokes are
// drawn as given by the painter's render hints; a group below full opacity
// is drawn into a layer of its own and blended as one picture.
//
// An ItemPainter keeps the painter paths of the items it drew, by id, for
// as long as an item's outline stays the same, so one kept for the life of
// a view draws unchanged items again without converting their outlines.
// Main thread only: outlines come from Geometry::shared().

#include "model/Item.h"
#include "platform/Path.h"
#include "platform/Rect.h"
#include "platform/Uuid.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QRect;
class QTransform;

namespace kestrova {

class ItemPainter {
public:
    // The picture to draw for a picture item; a null image draws nothing.
    using Pictures = std::function<QImage(const Item& item, const ImageSpec& picture)>;

    // Pictures decoded from their data each time they are drawn.
    ItemPainter();
    explicit ItemPainter(Pictures pictures);

    // The world rectangle that is seen, or none for everything. Leaves
    // whose paint bounds miss it are not drawn, and group
    // layers cover no more than it (they never cover more than the device).
    std::optional<Rect> visible;
    // Whether texts whose font has not arrived yet are filled at 35 % of
    // their alpha, as the canvas shows them until the font comes.
    bool fadePendingText = false;

    // Draws the item and, for a group, its children, back to front.
    // Hidden items draw nothing.
    void draw(QPainter& painter, const Item& item);

    // What draw() paints for one leaf that is a shape or a text: its painter
    // paths, colours and opacity, taken on this thread so that any thread
    // can paint it.
    struct Shape {
        QPainterPath path;
        std::optional<QList<QPainterPath>> glyphs; // an opaque text's fill
        std::optional<QColor> fill;
        std::optional<QColor> stroke;
        double strokeWidth = 0;
        double opacity = 1;
        Rect bounds; // paintBounds() of the leaf
        // A shape recorded with its path for later: its world outline,
        // which makePaths() turns into `path` (left empty when a point of
        // it is not a finite number, as draw() paints nothing then).
        std::optional<Path> source;
        bool evenOdd = false;
    };
    using Recording = std::vector<Shape>;
    // Adds what draw() paints for the item to `into`, in the same order;
    // false when it paints what only this thread can (a picture, a group
    // drawn through a layer of its own), leaving `into` incomplete. With
    // `pathsLater` the painter path of a leaf that is not a text is left
    // to makePaths(), on any thread, and not kept: a step of a drag that
    // changes the items' outlines would make and drop them.
    bool record(const Item& item, Recording& into, bool pathsLater = false);
    // Makes the paths record() left for later; any thread.
    static void makePaths(Recording& shapes);
    // Paints a recorded shape as draw() paints its leaf. Any thread may
    // paint shapes of one recording at once (each with a painter of its
    // own, while nothing changes the recording): each paints its own copies
    // of the paths, as Qt keeps lazily made data in a path it draws.
    static void paint(QPainter& painter, const Shape& shape, bool ownPaths);
    // A copy of a path that shares no data with it, for another thread to
    // draw while this one draws the path.
    static QPainterPath ownCopy(const QPainterPath& path);
    // Paints the recorded shapes whose paint reaches the rows of `clip`
    // (device pixels under `toDevice`, the painter's transform), as
    // paint() with copies of the paths.
    static void paintRows(QPainter& painter, const Recording& shapes, const QTransform& toDevice,
                          const QRect& clip);

    // The pen of every stroke: butt caps and mitre joins that turn into
    // bevels where the mitre would be longer than strokeMiterLimit widths.
    static QPen strokePen(const QColor& color, double width);
    // The world rectangle an item's paint can cover: its bounds (and a
    // text's glyphs, which may reach past its box), grown by the reach of
    // its mitre points and one point for the smoothing of edges. Null for
    // an item that shows nothing.
    static Rect paintBounds(const Item& item);

    // Forgets the kept outlines of the items whose id is in `ids`.
    void forget(const QSet<Uuid>& ids) {
        outlines_.removeIf([&](const auto& entry) { return ids.contains(entry.key()); });
    }
    // The painter path kept for an item drawn with the world outline
    // `world` (the very same storage): world.toQPainterPath(item.evenOdd)
    // without converting it again. None when none is kept.
    std::optional<QPainterPath> keptPath(const Item& item, const Path& world) const {
        const auto found = outlines_.constFind(item.id);
        if (found == outlines_.constEnd() || !found->source.sharesStorage(world) ||
            found->evenOdd != item.evenOdd || (found->path.isEmpty() && !world.isEmpty()))
            return std::nullopt;
        return found->path;
    }

private:
    // Painter paths of an item's outline, kept while the outline is the
    // same. Qt rasterises one large path with many curves far more slowly
    // than the same curves in small paths, so opaque fills of text go glyph
    // by glyph, which looks the same.
    struct Outline {
        Path source;
        bool evenOdd = false;
        bool finite = false; // every point of the outline is a finite number
        QPainterPath path;
        std::optional<QList<QPainterPath>> glyphs; // texts only
    };
    Outline& outline(const Item& item, const Path& world);
    // The recorded leaf; none when it paints nothing.
    std::optional<Shape> shapeOf(const Item& item, bool pathsLater = false);
    void drawPicture(QPainter& painter, const Item& item, const ImageSpec& picture);
    void drawGroup(QPainter& painter, const Item& group, const QList<Item>& children);

    Pictures pictures_;
    QHash<Uuid, Outline> outlines_;
};

} // namespace kestrova
