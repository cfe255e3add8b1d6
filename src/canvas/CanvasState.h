#pragma once
// The value types of the canvas's state: its editing mode, the pointer
// gesture in progress and the selection frame a resize starts from.

#include "model/Drawing.h"
#include "model/Enums.h"
#include "model/Item.h"
#include "model/PathNode.h"

#include "platform/AffineTransform.h"
#include "platform/Path.h"
#include "platform/Point.h"
#include "platform/Rect.h"
#include "platform/Uuid.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <optional>
#include <variant>

namespace kestrova {

// The editing mode: point editing or text editing of one item, or neither.
// Equal when the case and the item are equal.
struct CanvasMode {
    enum class Case { points, text, normal };

    Case kind = Case::normal;
    Uuid id; // the edited item; unused for normal

    static CanvasMode normal() { return {}; }
    static CanvasMode points(const Uuid& id) { return {Case::points, id}; }
    static CanvasMode text(const Uuid& id) { return {Case::text, id}; }

    bool isNormal() const { return kind == Case::normal; }
    bool isPoints() const { return kind == Case::points; }
    bool isText() const { return kind == Case::text; }

    friend bool operator==(const CanvasMode& l, const CanvasMode& r) {
        return l.kind == r.kind && (l.kind == Case::normal || l.id == r.id);
    }
};

// The selection frame of a set of items: a rectangle in its own coordinates
// and the transform that takes it to the world. For a single item that is
// not a group it is the item's local box under the item's transform;
// otherwise an axis-aligned world box with the identity.
//
// Handles by index, in local coordinates (y down): 0 top left, 1 top edge,
// 2 top right, 3 right edge, 4 bottom right, 5 bottom edge, 6 bottom left,
// 7 left edge. Even indices are corners; the opposite of i is (i + 4) % 8.
struct SelFrame {
    Rect local;
    AffineTransform transform;
    std::optional<Item> single;

    // The local position of handle 0-7.
    Point handleLocal(int index) const {
        const double xs[3] = {local.minX(), local.midX(), local.maxX()};
        const double ys[3] = {local.minY(), local.midY(), local.maxY()};
        static constexpr int column[8] = {0, 1, 2, 2, 2, 1, 0, 0};
        static constexpr int row[8] = {0, 0, 0, 1, 2, 2, 2, 1};
        return {xs[column[index]], ys[row[index]]};
    }
    // Handles 0, 2, 4 and 6 in the world.
    std::array<Point, 4> corners() const {
        return {transform.map(handleLocal(0)), transform.map(handleLocal(2)),
                transform.map(handleLocal(4)), transform.map(handleLocal(6))};
    }
};

// The pointer gesture in progress, from press to release. Whether a drag
// draws through cached bitmaps is decided per case (by type). Points are world points unless named
// view points; "start" values are those at the press.
namespace DragCase {
struct Pan {
    Point viewStart;   // view point at the press
    Point originStart; // the canvas's origin at the press
};
struct Marquee {
    Point start;
    Point current;
    QList<Uuid> selectionBefore;
};
struct Move {
    Point start;
    QHash<Uuid, Item> items; // the moved items at the start
    Rect bounds;             // their united world bounds at the start
    bool copied = false;     // the drag has made copies
};
struct Resize {
    int handle = 0; // 0-7
    QHash<Uuid, Item> items;
    SelFrame frame;
    bool flag = false; // always false
};
struct Rotate {
    Point center;
    double startAngle = 0; // of the pointer around the centre
    QHash<Uuid, Item> items;
    double startRotation = 0; // of the single rotated item; 0 for several
    // Of several items, those whose bounds may reach the edge of their
    // united bounds (CanvasView::rimItems), as at the press.
    QList<Item> rim;
};
struct Radius {
    int handle = 0;
    Item item;
};
struct BoardMove {
    Point start;
    Board board;
    QHash<Uuid, Item> items; // the items standing on the artboard
};
struct BoardResize {
    int corner = 0;
    Board board;
};
struct BoardCreate {
    Point start;
    Uuid id;
};
struct Create {
    Tool tool = Tool::rect;
    Point start;
    Uuid id;
};
struct PenHandle {
    NodeRef node;
};
struct Nodes {
    Point start;
    QList<SubPath> subpaths;
};
struct Handle {
    NodeRef node;
    bool out = false; // the out-handle, else the in-handle
    QList<SubPath> subpaths;
};
struct NodeMarquee {
    Point start;
    Point current;
    QSet<NodeRef> selectionBefore;
};
struct TextSelect {};
} // namespace DragCase

using CanvasDrag =
    std::variant<DragCase::Pan, DragCase::Marquee, DragCase::Move, DragCase::Resize,
                 DragCase::Rotate, DragCase::Radius, DragCase::BoardMove, DragCase::BoardResize,
                 DragCase::BoardCreate, DragCase::Create, DragCase::PenHandle, DragCase::Nodes,
                 DragCase::Handle, DragCase::NodeMarquee, DragCase::TextSelect>;

// The live trace preview: the picture's frame and the traced shapes, in
// world coordinates.
struct TracePreview {
    Path frame;
    Path art;
    friend bool operator==(const TracePreview&, const TracePreview&) = default;
};

} // namespace kestrova
