// Artboards on the canvas: each shows its name above its top-left corner;
// pressing the label selects the artboard and drags it with the unlocked
// items standing on it, double-clicking zooms to it. The selected artboard
// gets a frame, corner handles that resize it and a size badge. The
// artboard tool draws a new artboard, or places one of the last artboard's
// size with a click.

#include "canvas/CanvasView.h"

#include "document/Document.h"
#include "document/TreeWalk.h"
#include "model/Unit.h"
#include "ui/Theme.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

constexpr double handleReach = 6; // view points around a corner
// The size a click with the artboard tool falls back to when the drawing holds no other artboard
// to take a size from.
constexpr double letterWidth = 612;
constexpr double letterHeight = 792;

QFont labelFont(const QWidget& view) {
    return Theme::sized(view.font(), 11);
}

// The first artboard with an id, in place.
Board* boardIn(Drawing& drawing, const Uuid& id) {
    // The result points into the drawing's own list, so it holds only until that list changes. The
    // drags therefore keep an id and look the artboard up again inside each change.
    for (Board& b : drawing.boards)
        if (b.id == id) return &b;
    return nullptr;
}

QRectF outward(const QRectF& r) {
    const double x0 = std::floor(r.left()), y0 = std::floor(r.top());
    return {x0, y0, std::ceil(r.right()) - x0, std::ceil(r.bottom()) - y0};
}

} // namespace

// Clockwise from the top left, in view points. The order is relied on elsewhere: boardHandleAt
// returns an index into it, dragBoardResize picks the fixed corner by that index, and the size
// badge reads its position from corners 0, 1 and 2.
std::array<Point, 4> CanvasView::boardCorners(const Board& board) const {
    const Rect& r = board.rect;
    return {toView({r.minX(), r.minY()}), toView({r.maxX(), r.minY()}),
            toView({r.maxX(), r.maxY()}), toView({r.minX(), r.maxY()})};
}

std::optional<int> CanvasView::boardHandleAt(Point view) const {
    Document* d = doc();
    if (!d || !d->selectedBoard()) return std::nullopt;
    const Board* board = boardIn(d->drawing, *d->selectedBoard());
    if (!board) return std::nullopt;
    const std::array<Point, 4> corners = boardCorners(*board);
    // On an artboard so small that several corners are within reach, the lowest index wins.
    for (int i = 0; i < 4; ++i)
        if (std::hypot(corners[i].x - view.x, corners[i].y - view.y) <= handleReach) return i;
    return std::nullopt;
}

QRectF CanvasView::boardLabelRect(const Board& board) const {
    const QFontMetricsF metrics(labelFont(*this));
    const double lw = metrics.horizontalAdvance(board.name);
    const double lh = metrics.height();
    const Rect& r = board.rect;
    // The label is as wide as its name, but no wider than the artboard on screen, with 24 as the
    // least limit. A name 80 wide over an artboard 100 wide gets 50 at zoom 0.5 and 24 at zoom
    // 0.1.
    const double w = std::min(lw + 2, std::max(24.0, zoom() * r.width()));
    return {zoom() * r.minX() + origin().x, zoom() * r.minY() + origin().y - lh - 4, w, lh + 2};
}

std::optional<Board> CanvasView::boardLabelAt(Point view) const {
    Document* d = doc();
    if (!d) return std::nullopt;
    const QPointF v(view.x, view.y);
    const QList<Board>& boards = d->drawing.boards;
    // Backwards, because boardLabels lists the artboards forwards and later labels are painted
    // over earlier ones: where labels overlap, the press goes to the one on top.
    for (auto it = boards.crbegin(); it != boards.crend(); ++it)
        if (boardLabelRect(*it).adjusted(-2, -2, 2, 2).contains(v)) return *it;
    return std::nullopt;
}

QString CanvasView::boardSizeText(const Board& board) const {
    const Document* d = doc();
    const Unit unit = d ? d->drawing.unit : Unit::pt;
    QString text = unitFormat(board.rect.width(), unit) + QStringLiteral(" × ") +
                   unitFormat(board.rect.height(), unit);
    // Points are shown as bare numbers, which is also what a canvas without a document falls back
    // to.
    if (unit == Unit::mm) text += QStringLiteral(" mm");
    if (unit == Unit::inch) text += QStringLiteral(" in");
    return text;
}

// ---- Select tool: labels and corners ----------------------------------------

bool CanvasView::boardMouseDown(Point world, const PointerEvent& event) {
    Document* d = doc();
    if (!d) return false;
    const Point v = toView(world);
    // Corners are tried before labels, so a press within reach of both resizes. A corner is found
    // only for a selected artboard, which is why selectedBoard() can be dereferenced below.
    if (const std::optional<int> corner = boardHandleAt(v)) {
        if (const Board* board = boardIn(d->drawing, *d->selectedBoard())) {
            const Board start = *board;
            d->beginGesture();
            drag = DragCase::BoardResize{*corner, start};
            return true;
        }
    }
    const std::optional<Board> board = boardLabelAt(v);
    if (!board) return false;
    // Returns before a drag or gesture is set up, so a double click changes the view and leaves
    // the drawing alone.
    if (event.clickCount == 2) {
        zoomToFit(board->rect);
        return true;
    }
    d->setSelectedBoard(board->id);
    // The items are copied as they are at the press. What the artboard carries is settled here, so
    // items it passes over during the drag are not picked up.
    QHash<Uuid, Item> carried;
    for (const Item& item : d->items(*board))
        if (!item.locked) carried.insert(item.id, item);
    drag = DragCase::BoardMove{world, *board, carried};
    d->beginGesture();
    return true;
}

void CanvasView::dragBoardMove(Point world, const Modifiers& modifiers) {
    Document* d = doc();
    if (!d || !drag) return;
    const auto* current = std::get_if<DragCase::BoardMove>(&*drag);
    if (!current) return;
    const DragCase::BoardMove move = *current;

    // Measured from the press, not from the previous event, and applied to the artboard as it was
    // then. With a press at 10 and the pointer at 15, then 18, the artboard ends 8 away, not 13.
    Point delta = world - move.start;
    // Shift keeps the larger direction only; when both are equal, as in (5, 5), the move is
    // vertical.
    if (modifiers.shift) {
        if (std::abs(delta.x) > std::abs(delta.y))
            delta.y = 0;
        else
            delta.x = 0;
    }
    // What moves along is left out of the snapping, or the artboard could be held by its own old
    // position or by its own items.
    QSet<Uuid> exclude{move.board.id};
    for (auto it = move.items.cbegin(); it != move.items.cend(); ++it)
        exclude.insert(it.key());
    const Point t = snapMove(delta, move.board.rect, exclude);

    d->beginGesture();
    const AffineTransform shift = AffineTransform::translation(t.x, t.y);
    d->change(QStringLiteral("Move Artboard"), [&](Drawing& drawing) {
        if (Board* b = boardIn(drawing, move.board.id))
            b->rect = Rect(move.board.rect.origin + t, move.board.rect.size);
        // The shift is the whole move since the press, so the items' copies from the press go in
        // with it.
        TreeWalk::editFrom(drawing.items, move.items, [&](Item& item) { item.apply(shift); });
    });
}

void CanvasView::dragBoardResize(Point world, const Modifiers& modifiers) {
    Document* d = doc();
    if (!d || !drag) return;
    const auto* current = std::get_if<DragCase::BoardResize>(&*drag);
    if (!current) return;
    const DragCase::BoardResize resize = *current;

    guides.clear();
    const Point p = snapPoint(world, {resize.board.id});
    const Rect& b = resize.board.rect;
    static constexpr bool right[4] = {true, false, false, true};  // anchor x is maxX
    static constexpr bool bottom[4] = {true, true, false, false}; // anchor y is maxY
    const int i = std::clamp(resize.corner, 0, 3);
    // The corner opposite the dragged one stays fixed. Dragging corner 0, the top left, anchors at
    // maxX and maxY; dragging corner 1 anchors at minX and maxY.
    const Point a{right[i] ? b.maxX() : b.minX(), bottom[i] ? b.maxY() : b.minY()};
    // The pointer may cross the anchor: with the anchor at 100, a pointer at 130 gives left 100
    // and width 30, one at 70 gives left 70 and width 30. Neither side falls below 1.
    double w = std::max(1.0, std::abs(p.x - a.x));
    double h = std::max(1.0, std::abs(p.y - a.y));
    Point o{std::min(p.x, a.x), std::min(p.y, a.y)};
    if (modifiers.shift) {
        // A square of the longer side, grown from the anchor towards the pointer: anchor (100,
        // 100) and pointer (70, 90) give side 30 and origin (70, 70).
        const double side = std::max(w, h);
        w = h = side;
        o = {p.x < a.x ? a.x - side : a.x, p.y < a.y ? a.y - side : a.y};
    }
    d->beginGesture();
    d->change(QStringLiteral("Resize Artboard"), [&](Drawing& drawing) {
        if (Board* board = boardIn(drawing, resize.board.id)) board->rect = Rect(o.x, o.y, w, h);
    });
}

// ---- The artboard tool ------------------------------------------------------

void CanvasView::boardToolMouseDown(Point world) {
    Document* d = doc();
    if (!d) return;
    const Point p = snapPoint(world, {});
    Board board;
    board.name = QStringLiteral("Artboard %1").arg(d->drawing.boards.size() + 1);
    // A placeholder of 1 by 1 until dragBoardCreate stretches it or endBoardCreate gives it a full
    // size.
    board.rect = Rect(p.x, p.y, 1, 1);
    board.color = RGBA{1, 1, 1, 1};
    d->setSelection({});
    d->beginGesture();
    d->change(QStringLiteral("Add Artboard"),
              [&](Drawing& drawing) { drawing.boards.append(board); });
    // Selected only once the change has added it, since the selected artboard is looked up by id
    // in the drawing.
    d->setSelectedBoard(board.id);
    drag = DragCase::BoardCreate{p, board.id};
}

void CanvasView::dragBoardCreate(Point world, const Modifiers& modifiers) {
    Document* d = doc();
    if (!d || !drag) return;
    const auto* current = std::get_if<DragCase::BoardCreate>(&*drag);
    if (!current) return;
    const DragCase::BoardCreate create = *current;

    guides.clear();
    const Point s = create.start;
    Point q = snapPoint(world, {create.id});
    if (modifiers.shift) {
        // The snapped point sets the side, the unsnapped pointer the direction. From (0, 0), a
        // snapped point (40, -25) with the pointer up and to the right gives (40, -40).
        const double m = std::max(std::abs(q.x - s.x), std::abs(q.y - s.y));
        q = {world.x < s.x ? s.x - m : s.x + m, world.y < s.y ? s.y - m : s.y + m};
    }
    d->beginGesture();
    d->change(QStringLiteral("Add Artboard"), [&](Drawing& drawing) {
        if (Board* b = boardIn(drawing, create.id))
            b->rect = Rect(std::min(q.x, s.x), std::min(q.y, s.y),
                           std::max(1.0, std::abs(q.x - s.x)), std::max(1.0, std::abs(q.y - s.y)));
    });
}

void CanvasView::endBoardCreate(const Uuid& id) {
    Document* d = doc();
    if (!d) return;
    // Without a drag this was a click: the new artboard takes the size of the last other one. Its
    // own id is skipped because its placeholder was appended to the same list.
    if (!dragStarted) {
        Size size{letterWidth, letterHeight};
        const QList<Board>& boards = d->drawing.boards;
        for (auto it = boards.crbegin(); it != boards.crend(); ++it)
            if (it->id != id) {
                size = it->rect.size;
                break;
            }
        d->beginGesture();
        d->change(QStringLiteral("Add Artboard"), [&](Drawing& drawing) {
            // Only the size is set, so the top-left corner stays where the click put it.
            if (Board* b = boardIn(drawing, id)) b->rect.size = size;
        });
    }
    d->endGesture(QStringLiteral("Add Artboard"));
    setTool(Tool::select);
}

// ---- Drawing ------------------------------------------------------------------

QList<CanvasView::BoardLabel> CanvasView::boardLabels() const {
    QList<BoardLabel> labels;
    const Document* d = doc();
    if (!d) return labels;
    const QColor accent = Theme::accent().resolve();
    const QColor secondary = Theme::secondary().resolve();
    const std::optional<Uuid>& selected = d->selectedBoard();
    // Labels stand outside their artboards, so one just below the visible area can still show its
    // name. The margin is 40 view points, which is 20 world units at zoom 2.
    const double grow = 40 / zoom();
    const Rect visible = visibleWorld().insetBy(-grow, -grow);
    for (const Board& board : d->drawing.boards)
        if (board.rect.intersects(visible))
            labels.append(
                {boardLabelRect(board), board.name, selected == board.id ? accent : secondary});
    return labels;
}

QFont CanvasView::boardLabelFont() const {
    return labelFont(*this);
}

void CanvasView::drawBoardLabels(QPainter& painter, const QFont& font,
                                 const QList<BoardLabel>& labels, Qt::ClipOperation clip) {
    painter.save();
    painter.setFont(font);
    const QFontMetricsF metrics(painter.font());
    for (const BoardLabel& label : labels) {
        painter.save();
        // Cuts a name longer than its label. The save and restore around each label keep one clip
        // from carrying over to the next.
        painter.setClipRect(label.rect.adjusted(-1, -1, 1, 1), clip);
        painter.setPen(label.colour);
        painter.drawText(QPointF(label.rect.left(), label.rect.top() + 1 + metrics.ascent()),
                         label.name);
        painter.restore();
    }
    painter.restore();
}

void CanvasView::drawBoardOverlays(QPainter& painter) {
    Document* d = doc();
    if (!d) return;
    const QColor accent = Theme::accent().resolve();
    const std::optional<Uuid>& selected = d->selectedBoard();

    // Labels are painted here only while labelsShown_ is false; the rest of the method concerns
    // the selected artboard alone.
    if (!labelsShown_) drawBoardLabels(painter, labelFont(*this), boardLabels(), Qt::ReplaceClip);
    painter.save();
    const Board* board = selected ? boardIn(d->drawing, *selected) : nullptr;
    if (!board) {
        painter.restore();
        return;
    }
    const std::array<Point, 4> corners = boardCorners(*board);
    QPolygonF frame;
    for (int i = 0; i <= 4; ++i) {
        const Point& c = corners[i % 4];
        // Half coordinates put the one-wide line on whole pixels: 10.3 becomes 10.5. The fifth
        // point repeats the first to close the frame.
        frame << QPointF(std::floor(c.x) + 0.5, std::floor(c.y) + 0.5);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(accent, 1));
    painter.drawPolyline(frame);
    for (const Point& c : corners) {
        const QRectF handle = outward(QRectF(c.x - 3.5, c.y - 3.5, 7, 7));
        painter.fillRect(handle, Qt::white);
        // Drawn half a point inside the white square so the outline stays within it. The brush set
        // to none above keeps the white visible.
        painter.drawRect(handle.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    QFont font = Theme::sized(this->font(), 10.5);
    font.setWeight(QFont::Medium);
    const QFontMetricsF badgeMetrics(font);
    const QString text = boardSizeText(*board);
    const double tw = badgeMetrics.horizontalAdvance(text);
    const double th = badgeMetrics.height();
    const double cx = (corners[0].x + corners[1].x) / 2;
    const double by = corners[2].y;
    // Centred under the artboard, 8 below its bottom edge, with 5 of padding on either side of the
    // text.
    const QRectF badge = outward(QRectF(cx - tw / 2 - 5, by + 8, tw + 10, th + 3));
    QPainterPath shape;
    shape.addRoundedRect(badge, 3, 3);
    painter.fillPath(shape, accent);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(badge.left() + 5, badge.top() + 1.5 + badgeMetrics.ascent()), text);
    painter.restore();
}

} // namespace kestrova
