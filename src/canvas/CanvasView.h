#pragma once
// The drawing surface of one document window: the document's artboards and
// items at a zoom and offset of the canvas's own, the editing overlays, and
// (through its input handlers) the edits the pointer and keys make.
//
// The state below is shared by every part of the canvas; each part adds
// its behaviour in a file of its own:
//   CanvasView.cpp     life cycle, observers, modes, tools
//   Viewport.cpp       world/view mapping, zoom, pan, fit, real size
//   SceneRenderer.cpp  the redraw, the scene and drag bitmaps, settling
//   DragFrame.cpp      move drags drawn from the moving items' own bitmaps
//   ContentDrawing.cpp  artboards with shadows, grid, items, pictures
//   Overlays.cpp       what is drawn over the items
//   HitTesting.cpp     what lies under the pointer, the selection frame
//   PointerDispatch.cpp  presses, drag steps, releases and modifier changes
//   MoveDrag.cpp       moving and copying the selection, snapping
//   TextEditing.cpp    on-canvas text editing; Kerning.cpp its kerning
//
// World coordinates are document points; view coordinates are the canvas's
// own, both y-down. A world point w shows at origin + zoom × w.
//
// The canvas holds its document without owning it: once the document is
// destroyed, doc() is null and the observers, fits and redraws do nothing.
// Observations end with the canvas, so a released canvas is never called.
//
// Main thread only.

#include "canvas/CanvasState.h"
#include "canvas/Cursors.h"
#include "canvas/DragFrame.h"
#include "canvas/OverlayBitmap.h"
#include "canvas/RenderCache.h"
#include "canvas/ScreenInfo.h"
#include "canvas/SmartGuides.h"
#include "canvas/Viewport.h"

#include "model/Item.h"
#include "platform/NotificationCenter.h"
#include "platform/Path.h"
#include "platform/Point.h"
#include "platform/Rect.h"
#include "render/ItemPainter.h"
#include "ui/InputEvents.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QSet>
#include <QSizeF>
#include <QTimer>
#include <QTransform>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QInputMethodEvent;
class QMimeData;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QContextMenuEvent;
class QMenu;
class QPainter;

namespace kestrova {

class Document;

class CanvasView : public QWidget, public InputHandler {
    Q_OBJECT

public:
    using Mode = CanvasMode;
    using Drag = CanvasDrag;

    explicit CanvasView(Document* document, QWidget* parent = nullptr);
    ~CanvasView() override;

    // ---- Stored state -------------------------------------------------------

    // The document shown, or null once it is gone.
    Document* doc() const;

    // View points per document point, and the view position of the
    // document point (0, 0).
    double zoom() const { return zoom_; }
    Point origin() const { return origin_; }
    // Moves the document under the canvas; redraws.
    void setOrigin(Point origin);
    // Sets the zoom (as given, not clamped) and the origin; redraws.
    void setViewport(double zoom, Point origin);
    // The viewport at `density` device pixels per view point, or at
    // backingScale().
    Viewport viewport(double density) const;
    Viewport viewport() const { return viewport(backingScale()); }

    // The current tool. Setting it (even to the same tool) finishes an open
    // pen path when leaving the pen, tells onToolChange and refreshes the
    // cursor.
    Tool tool() const { return tool_; }
    void setTool(Tool tool);

    std::function<void(Tool)> onToolChange;
    // Told zoom ÷ realScale() after every zoom change (1 means real size).
    std::function<void(double)> onZoomChange;
    // Shows a text in the window's status line (empty clears it).
    std::function<void(const QString&)> onStatus;

    Mode mode;
    std::optional<Drag> drag; // the gesture from press to release
    Point mouseDownView;      // view point of the last press
    bool dragStarted = false; // moved past the drag threshold since the press
    std::optional<Uuid> hoverID;
    QList<std::pair<Point, Point>> guides; // smart-guide segments, world
    bool spaceHeld = false;                // the Space bar pans
    std::optional<Point> mouseWorld;       // none once the pointer left
    std::optional<Point> mouseView;        // the same in view points
    QSet<NodeRef> selectedNodes;
    std::optional<Uuid> penID; // the path the pen is drawing
    int caret = 0;             // text editing: caret index
    int anchor = 0;            // text editing: other end of the selection

    // Culling rectangle in world coordinates while a bitmap is rendered;
    // none draws everything.
    std::optional<Rect> drawVisible;
    // The top-level items as last seen by the drawing observer.
    QList<Item> sceneItems;

    std::optional<TracePreview> tracePreview;
    std::optional<Path> dieLinePreview;

    // ---- Observers and modes (CanvasView.cpp) -------------------------------

    // Keeps the modes consistent with the document's selection: point or
    // text editing of an item no longer selected ends.
    void selectionDidChange();
    // Back to the plain state before something outside the canvas's own
    // editing touches the document: ends text editing, leaves point editing,
    // finishes an open pen path.
    void leaveModes();
    void endTextEdit();
    void finishPen();
    // Before an undo of `undoManager`: drops a one-point pen path without a
    // step of its own when that undo removes it.
    void forgetLonePenNode(const void* undoManager);
    // Picks and sets the cursor for a world point (the last pointer
    // position when none).
    void updateCursor(std::optional<Point> world = std::nullopt);

    // ---- Viewport (Viewport.cpp) --------------------------------------------

    static constexpr double minZoom = 0.02;
    static constexpr double maxZoom = 256;
    static constexpr double maxFitZoom = 64;

    // (zoom, 0, 0, zoom, origin.x, origin.y).
    AffineTransform worldToView() const;
    Point toView(Point world) const;
    Point toWorld(Point view) const;
    // The canvas's bounds in world coordinates.
    Rect visibleWorld() const;

    // Zoom z (clamped to minZoom…maxZoom; NaN gives maxZoom) keeping the
    // world point under the view point p in place.
    void setZoom(double z, Point p);
    // Fits a world rectangle with a margin of 64 view points on each side,
    // at most maxFitZoom, into the canvas above its covered bottom strip. A
    // null or NaN rectangle, or a canvas without width, changes nothing.
    void zoomToFit(const Rect& r);
    // The height of the strip at the canvas's bottom that the window covers
    // with its floating controls; fits keep the rectangle and the labels
    // under it clear of the strip.
    void setCoveredBottom(double height) { coveredBottom_ = std::max(0.0, height); }
    // Every visible top-level item and every artboard; (0, 0, 612, 792)
    // when there is nothing.
    void fitAll();
    // The selected items; fitAll() without any.
    void fitSelection();
    // The selected artboard, else all artboards, else fitAll().
    void fitSheet();

    // View points per document point at real size, computed once.
    double realScale();
    // Where realScale() asks about the display; null restores the primary
    // screen. Affects canvases whose real size is not computed yet.
    static void setScreenInfoProvider(ScreenInfoProvider provider);

    // Scrolling at a view point: with `zoomKey` (Ctrl or Meta) it zooms by
    // e^(0.01 × dy) about the point (dy × 8 for a wheel without precise
    // deltas); otherwise it pans by the delta (× 10 without precise deltas),
    // a plain vertical wheel with `shift` held panning sideways. Positive y
    // scrolls up.
    void scrollWheel(Point pos, Point delta, bool precise, bool zoomKey, bool shift);
    // A pinch: zoom × (1 + magnification) about the view point.
    void magnify(Point pos, double magnification);

    // ---- Rendering (SceneRenderer.cpp) -------------------------------------

    // The whole redraw into a painter whose units are view points: the
    // background, the sheet, the items (through the scene or drag bitmaps)
    // and the overlays.
    void draw(QPainter& painter, const QRectF& dirty);
    // The items must be rendered again at the next redraw.
    void invalidateScene();
    // The items rendered over the whole canvas at the current viewport, at
    // `backing` pixels per view point; transparent where nothing is drawn.
    // Null when the canvas has no pixels.
    QImage renderLayer(const QList<Item>& items, double backing);
    // The scene bitmap for the current viewport (SceneSettle.cpp): after a
    // pan by whole pixels at the same zoom, the one the settle dropped with
    // its pixels moved and only the uncovered strips drawn; after a zoom,
    // drawn in pieces of about settlePieceMs, one per redraw, and null
    // until the last piece (the dropped one is shown scaled meanwhile);
    // otherwise all items rendered at once.
    QImage renderScene(double backing);
    // The items drawn over the canvas at `view` in bands of rows on several
    // threads; null when one of them is drawn on this thread only.
    QImage bandedLayer(const QList<Item>& items, const Viewport& view);
    // The longest a redraw spends on pieces of a settle render, in ms of
    // the window thread's CPU time (it draws at least one item); the rest
    // comes at the next redraws.
    double settlePieceMs = 8;
    // Whether a settle render is drawn in pieces and not yet complete.
    bool settling() const { return cache_.pieces.has_value(); }
    // Whether the current state draws through the drag bitmaps.
    bool cacheableDrag() const;

    using DragLayers = kestrova::DragLayers;
    // The drag bitmaps to draw with, made when the key changed; none when
    // the state is not a cacheable drag or nothing moves.
    std::optional<DragLayers> dragLayers();
    // The top-level items a drag moves: those selected or holding a
    // selected item, the items on a moved artboard, the pen's path.
    QSet<Uuid> movingItems() const;
    // (Re)starts the timer that drops a scaled scene bitmap 0.12 s after
    // the last zoom or pan redraw.
    void scheduleSettle();
    static constexpr int settleMs = 120;
    // What the settle timer does when it fires: the scene is rendered
    // sharp for the current viewport, at the next redraw or, on a shown
    // canvas after a zoom, in pieces between events.
    void settle();

    // Pixels per view point: while draw() runs, that of the painter's
    // target; otherwise that of the window, 2 without a window.
    double backingScale() const;

    // Rendering counters, for tests and diagnostics.
    int sceneVersion() const { return cache_.version; }
    int renderCount() const { return renderCount_; }
    // Pixels of the scene and drag bitmaps drawn so far (not copied).
    qint64 renderedPixels() const { return renderedPixels_; }
    // Also while the settle waits for its bitmap's memory (settleWhenReady).
    bool settlePending() const { return settleTimer_.isActive() || settleWaiting_; }
    bool hasSceneBitmap() const { return cache_.scene.has_value(); }
    bool hasDragBitmaps() const {
        return cache_.dragLayers.has_value() || cache_.movingBitmaps.has_value();
    }
    // What the canvas keeps between redraws, for tests.
    const RenderCache& renderCache() const { return cache_; }
    // Bitmaps made of single costly items for the scene.
    int itemBitmapRenders() const { return itemBitmapRenders_; }
    // Item bitmaps made ahead, out past the canvas, between events.
    int itemBitmapsAhead() const { return aheadRenders_; }
    // Whether item bitmaps are still to be made ahead where a pan settled.
    bool aheadPending() const { return aheadQueued_; }
    // Items copied from their bitmaps onto the strips a pan uncovered.
    int stripCopies() const { return stripCopies_; }
    // Item bitmaps moved with their items by whole pixels, not made again.
    int itemBitmapMoves() const { return itemBitmapMoves_; }
    // Scene bitmaps made after a move of the items that show by whole
    // pixels by moving the last one's pixels, and composed pictures brought
    // up to date for them by moving theirs.
    int scenesMoved() const { return scenesMoved_; }
    int composedMoves() const { return composedMoves_; }
    // Bitmaps made of the moving items and their outlines in move drags.
    int movingRenderCount() const { return movingRenders_; }
    // Moving items' bitmaps made ahead of a move, for tests.
    int movingAheadCount() const { return movingAheadRenders_; }
    // Canvas-sized bitmaps made for the pictures of move drags.
    int dragBitmapAllocations() const { return dragBitmapAllocations_; }
    // Whether the drag bitmaps are still to be made ahead of a drag.
    bool dragBitmapsPending() const { return dragPrepTimer_.isActive() || dragPrepWaiting_; }

    // ---- Move drag frames (DragFrame.cpp) ----------------------------------

    // In a frame drawMoveFrame drew: the selection outlines from their
    // bitmap, answering the selection frame of the moved items. None, and
    // nothing drawn, otherwise.
    std::optional<SelFrame> drawMovedOutlines(QPainter& painter);
    // Forgets the bitmaps of a move drag.
    void dropMoveBitmaps();
    // A frame of a drag that draws its moving items live over `base` (the
    // composed picture of the items under them) and `layers`: painted in
    // bands on several threads, or copied when nothing it shows changed.
    // False, with nothing drawn, when an item can only be drawn on this
    // thread (a picture, a group drawn through a layer of its own).
    bool drawLiveFrame(QPainter& painter, const QImage& base, const DragLayers& layers);
    // Live drag frames painted so far (not copied).
    int liveFrameRenders() const { return liveFrameRenders_; }
    // ---- Live frames painted on other threads (LiveFrameWorker.cpp) -------
    // Draws what the window shows (paintEvent draws through it): as draw(),
    // except that a resize or rotation of many items shows the last whole
    // frame painted on other threads, items, outlines and frame of one
    // step, while the newest step is painted there; once that is whole the
    // canvas redraws with it. Steps that come meanwhile are painted as one,
    // the newest.
    void drawShown(QPainter& painter, const QRectF& dirty);
    // Whether a frame is being painted on other threads.
    bool liveFramePending() const { return liveJob_ != nullptr; }
    // Frames painted on other threads and shown, for tests.
    int offThreadFrames() const { return offThreadFrames_; }
    // For tests: holds the frames painted on other threads while closed.
    std::shared_ptr<LiveFrameGate> liveFrameGate;
    // Scene bitmaps taken from the layer of a live frame after a drag.
    int liveScenes() const { return liveScenes_; }
    // Scenes drawn at once in bands after the release of a move.
    int bandedScenes() const { return bandedScenes_; }
    // Whether the scene after the release of a move is still being painted
    // (the drag's last frame shows meanwhile), and how many were swapped in
    // whole.
    bool releasePending() const { return releasedScene_ != nullptr; }
    int releasedScenes() const { return releasedScenes_; }
    int releasePieces() const { return releasePieces_; }
    // What a piece of that scene may take of the window thread's CPU, ms.
    double releasePieceMs = 5;
    // Move drags whose outline bitmap came from the selection's.
    int keptOutlineUses() const { return keptOutlineUses_; }
    // Makes the canvas-sized bitmaps of a move drag, then paints the
    // pictures of the items that stay put when the selection moves, one
    // bitmap per turn of the event loop, so that the first frame of the
    // next drag finds them.
    void prepareDragBitmaps();
    // Whether the move layers are painted for a move of the selection at
    // the current view.
    bool moveLayersReady() const;

    // ---- Artboards, grid and items (ContentDrawing.cpp) --------------------

    // Artboards with their shadows, then the grid. Needs world units.
    void drawSheet(QPainter& painter);
    // One item (a group with its children) in world units.
    void drawItem(QPainter& painter, const Item& item);
    // The decoded picture, or null when the data cannot be decoded.
    QImage decodedImage(const Item& item, const ImageSpec& imageSpec);
    // The picture to draw at the current zoom: the decoded one, or a copy
    // downscaled to a power of two above the shown pixel width once the
    // picture is more than 1.5 times wider than shown.
    QImage screenImage(const Item& item, const ImageSpec& imageSpec, const QImage& decoded);

    // The grid lines of a drawing within the visible world rectangle at a
    // zoom, in world coordinates; lines closer than 6 view points are left
    // out.
    struct GridLines {
        QList<QLineF> minor;
        QList<QLineF> major;
    };
    static GridLines gridLines(const Drawing& drawing, const Rect& visible, double zoom);

    // ---- Text editing (TextEditing.cpp, Kerning.cpp) -----------------------
    // While a text item is edited the mode is text(id), a document gesture
    // is open and every change is written in place; endTextEdit() closes
    // the gesture as one "Typing" step. Positions count UTF-16 units.

    // A press with the text tool at world point w: edits the text under it,
    // or places a new empty text there.
    void textToolMouseDown(Point w, const PointerEvent& event);
    // Starts (or continues) editing a text item: the caret at world point
    // w, or everything selected with selectAll or without a point. Missing,
    // locked and non-text items are left alone.
    void beginTextEdit(const Uuid& id, std::optional<Point> w, bool selectAll);
    // A press in text mode. False when it missed the edited text: editing
    // has ended and the press is to be handled as a select-tool press.
    bool textMouseDown(Point w, const PointerEvent& event);
    // A step of the textSelect drag: the caret follows the pointer.
    void textDrag(Point w);
    // A key press in text mode. False for keys left to the ordinary key
    // handling (keys with Command that editing does not use).
    bool textKeyDown(const KeyEvent& event);
    // Replaces the selected characters by s ("" deletes them).
    void insertText(const QString& s);
    // Adds an amount in thousandths of an em to the kernable gaps at the
    // caret or inside the selection.
    void kern(double amount);
    // The TextSpec of the edited item; none outside text mode or when the
    // item is missing or not a text.
    std::optional<TextSpec> editingSpec() const;
    // The caret or selection and the block frame of the edited item, drawn
    // in view coordinates.
    void drawTextEdit(QPainter& painter, const Item& item);
    // Shows the kerning status in the window's status line (onStatus when
    // not connected).
    std::function<void(const QString&)> onKerningStatus;

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;

public:
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    void setText(const QString& string, std::optional<std::map<std::int64_t, double>> kerning);
    std::optional<Item> editedItem() const;
    void setInputMethodEnabled(bool enabled);
    void drawPreedit(QPainter& painter, Point caretTop, double lineHeight);
    // The text an input method is composing, shown at the caret until it
    // is committed.
    QString preedit_;
    // While the edited text bears a name given by editing (the default
    // "Text", an empty one, or one this edit made from its words), that
    // name: every change of the string renames the text after its first
    // line, so the layers list follows the typing. Empty when the text
    // has a name of the user's.
    std::optional<QString> givenName_;

public:
    // ---- end of text editing ------------------------------------------------

    // ---- Point editing and the pen (PointEditing.cpp, PenTool.cpp) ---------
    // While a path's points are edited the mode is points(id) and the item
    // is a plain path in world coordinates. The pen draws the path penID
    // node by node, working on its last sub-path.

    // The sub-paths of a path item anywhere in the drawing; none for a
    // missing item or another kind.
    std::optional<QList<SubPath>> subPaths(const Uuid& id) const;
    // Writes an item's sub-paths live inside a gesture (opened if needed).
    void setSubPaths(const Uuid& id, const QList<SubPath>& subs);
    // Double-click on a node: a corner becomes smooth, anything else a
    // corner ("Smooth Point" / "Corner Point").
    void toggleSmooth(const Uuid& id, NodeRef ref);
    // Deletes the selected nodes ("Delete Points", or "Delete" when no
    // sub-path is left).
    void deleteSelectedNodes();
    // The selected nodes and their neighbours: the nodes whose handles show.
    QSet<NodeRef> handleVisibleNodes(const QList<SubPath>& subs) const;
    // Whether a pen click at a world point would close the pen path.
    bool penWouldClose(Point world) const;
    // Removes the last node of the pen path.
    void deleteLastPenNode();
    // Return, Enter, Escape and Delete while the pen draws or points are
    // edited. False for every other key.
    bool pathKeyDown(const KeyEvent& event);
    // The point-editing or pen overlay, in view coordinates.
    void drawPathEditing(QPainter& painter);
    void drawPointEdit(QPainter& painter, const Item& item);
    void drawPen(QPainter& painter, const Item& item);
    void drawNodes(QPainter& painter, const QList<SubPath>& subs, const QSet<NodeRef>& selected,
                   const QSet<NodeRef>& showHandles, bool outline);
    // The help text shown on entering point editing.
    static QString pointEditHelp();

    // ---- Overlays (Overlays.cpp) -------------------------------------------

    // Drawn in view coordinates after the items.
    void drawOverlays(QPainter& painter);
    // An item's outline in view coordinates: the world path of a shape, the
    // transformed box of a text, the frame of a picture or group; none for
    // a shape without a path.
    std::optional<QPainterPath> outlinePath(const Item& item);
    // The same with `toView` as the world-to-view transform.
    std::optional<QPainterPath> outlinePath(const Item& item, const QTransform& toView);
    // The selection frame, its corner handles, the radius handles and the
    // size label.
    void drawSelection(QPainter& painter);
    // The rectangle between two world points, filled and outlined.
    void drawMarquee(QPainter& painter, Point a, Point b);
    void drawRadiusHandles(QPainter& painter);
    // The outlines of several selected items, one path each.
    QList<QPainterPath> selectionOutlines(const QList<Item>& items);
    // Strokes selection outlines as the selection shows them.
    void strokeOutlines(QPainter& painter, const QList<QPainterPath>& outlines) const;
    // Strokes outlines `width` view points wide in `color`, one at a time;
    // wider than a device pixel, as three lines of one device pixel that
    // together cover the width.
    static void strokeOutlines(QPainter& painter, const QList<QPainterPath>& outlines,
                               const QColor& color, double width);
    // The viewport the overlay bitmaps are made for.
    Viewport overlayView() const;
    // The longest a redraw spends stroking the outlines of several selected
    // items and drawing their bitmap, in ms of the window thread's CPU time
    // (it strokes at least one outline, and spends at least half of it
    // stroking); the rest comes at the next redraws, which the canvas asks
    // for itself.
    double outlinePieceMs = 6;
    // The same for the bands of a die line stroked on screen, while the
    // last one (shifted after a move by part of a pixel) or none shows.
    double dieLinePieceMs = 5;
    // What a turn of the loop spends, at least one band, on the moving
    // items' bitmap made ahead of a move, in ms of wall-clock time.
    double movingAheadMs = 4;
    // Whether the selection outlines' bitmap still lacks outlines (or is
    // shown shifted by part of a pixel until they are stroked again, or
    // waits for the next redraw to be started). While a move is drawn from
    // bitmaps the outlines shown are those of the moving items' bitmap,
    // and the selection's own waits for the release.
    bool outlinesPending() const {
        const bool movedOutlines =
            drag && movedBy_ && cache_.movingBitmaps && cache_.movingBitmaps->frame;
        return (!movedOutlines && cache_.overlays.selection.pending()) || outlinesDeferred_;
    }
    // The same for the selection outlines or the die line (or its
    // bitmap's memory, touched on another thread).
    bool overlaysPending() const {
        return cache_.overlays.selection.pending() || cache_.overlays.dieLine.pending();
    }
    // Bitmaps made so far of the selection outlines, the hover outline,
    // the trace preview and the die-line preview, for tests.
    struct OverlayRenders {
        int selection = 0, hover = 0, trace = 0, dieLine = 0;
        int dieLineMoves = 0;  // die-line bitmaps moved with a moved line
        int dieLineShifts = 0; // shown shifted by part of a pixel
        int selectionShifts = 0;
        int dieLineBands = 0; // redraws that stroked bands of a die line
    };
    OverlayRenders overlayRenders() const {
        const OverlayBitmaps& o = cache_.overlays;
        return {o.selection.renders(), o.hover.renders(), o.trace.renders(),
                o.dieLine.renders(),   o.dieLine.moves(), o.dieLine.shifts(),
                o.selection.shifts(),  dieLineBands_};
    }
    // The text under the selection frame: "W × H" in the document's unit.
    QString sizeLabel(const SelFrame& frame) const;

    // ---- Hit testing and the selection frame (HitTesting.cpp) --------------

    // Items are hit within this many view points (converted to world units
    // at the current zoom).
    static constexpr double hitTolerance = 4;
    // The frame of the items: the local box and transform of a single item
    // that is not a group, else their united world bounds.
    static SelFrame frame(const QList<Item>& items);
    // The item under a world point, from the top. Deep: the innermost
    // visible, unlocked leaf; otherwise the top-level item, entering the
    // groups that hold a selected item.
    std::optional<Uuid> hitTest(Point world, bool deep) const;
    // Selects `base` plus every visible, unlocked top-level item whose world
    // bounds touch the rectangle between the two world points.
    void marqueeSelect(Point a, Point b, const QList<Uuid>& base);
    struct HandleHit {
        int index = 0;       // 0-7, see SelFrame
        bool rotate = false; // the rotate ring outside corner `index`
        friend bool operator==(const HandleHit&, const HandleHit&) = default;
    };
    // The handle of the selection frame under a view point: corners, then
    // whole edges, then the rotate ring outside the corners.
    std::optional<HandleHit> handleAt(Point view) const;
    // The selected items found in the drawing, in selection order.
    QList<Item> selectedItemsFound() const;
    // While a step of a move or of a resize of several items changes the
    // drawing (during the change's notifications, and only then), the
    // united world bounds of the whole selection after the step, found
    // from the gesture's own frame: the inspector's fields follow a step
    // without asking thousands of items for their bounds.
    std::optional<Rect> stepBounds() const { return stepBounds_; }
    // Geometry's world bounds of an item, remembered while the item's kind,
    // transform and corner radius stay the same: hovering and drag steps
    // ask for every item's bounds, which are costly for long paths.
    Rect worldBounds(const Item& item) const;

    // ---- Pointer input (PointerDispatch.cpp) -------------------------------

    // Drags start once the pointer is this far from the press (view points).
    static constexpr double dragThreshold = 3;

    bool pointerEvent(const PointerEvent& event) override;
    bool keyEvent(const KeyEvent& event) override;
    void modifiersChanged(const Modifiers& modifiers) override;
    bool scrollEvent(const ScrollEvent& event) override;
    bool magnifyEvent(const MagnifyEvent& event) override;

    void mouseDown(const PointerEvent& event);
    void mouseDragged(const PointerEvent& event);
    void mouseUp(const PointerEvent& event);
    // Ends the running gesture as its release does. Also used when the
    // release is lost: a context menu, a dialog or a focus change takes the
    // pointer in the middle of a drag.
    void endDrag();
    void flagsChanged(const Modifiers& modifiers);
    void hover(const PointerEvent& event);
    // The select tool's press in normal mode.
    void selectMouseDown(Point world, const PointerEvent& event);
    // One step of the gesture in progress at a world point.
    void continueDrag(Point world, const Modifiers& modifiers);
    // Escape during a gesture: the document's gesture is undone and the
    // drag forgotten. False when no gesture was in progress.
    bool cancelDrag();

    // ---- Moving and snapping (MoveDrag.cpp) --------------------------------

    // One step of a move: the items go from their start states by the
    // pointer's offset from the press, snapped or (Shift) held to 45°;
    // Option makes copies once and moves those.
    void dragMove(Point world, const Modifiers& modifiers);
    // The snapping of the current drawing and viewport.
    SmartGuides smartGuides() const;
    // Snaps a moved rectangle's offset; replaces `guides`.
    Point snapMove(Point delta, const Rect& start, const QSet<Uuid>& exclude);
    // Snaps a point; appends to `guides`.
    Point snapPoint(Point p, const QSet<Uuid>& exclude);

    // ---- Clipboard, edit commands and drops (Clipboard.cpp, DragAndDrop.cpp)
    // The edit commands "cut:", "copy:", "paste:", "pasteInPlace:",
    // "selectAll:", "delete:" and "duplicate:". validateEdit answers whether
    // the command is enabled, none for any other identifier; performEdit
    // runs it and answers whether the identifier was one of them.
    std::optional<bool> validateEdit(const QString& id) const;
    bool performEdit(const QString& id);
    void copy();
    void cut();
    // Pastes items of ours, SVG (also inside plain text) or a picture from
    // the system clipboard; during text editing only plain text.
    void pasteItems(bool inPlace);
    void selectAll();
    void deleteCommand();
    void duplicate();
    // Whether a drag carrying `data` is taken, and the drop itself at a view
    // point: local files are imported there, image data becomes a picture.
    static bool acceptsDrag(const QMimeData& data);
    bool performDrop(const QMimeData& data, Point viewPos);
    // ---- Keys, shapes, artboards, context menu ----------------------------
    // (Keyboard.cpp, ShapeCreation.cpp, BoardsOnCanvas.cpp, ContextMenu.cpp)

    // The canvas's own keys outside text editing: tools, zooms, fits,
    // flips, nudges, Space panning and the Return, Delete and Escape
    // chains. False for keys passed on.
    bool canvasKeyDown(const KeyEvent& event);
    bool canvasKeyUp(const KeyEvent& event);
    // The arrow-key step in points for the document's unit (× 8 with Shift).
    static double nudgeStep(Unit unit, bool shift);
    // Moves the selected nodes in point editing, else nudges the selection.
    void arrow(double dx, double dy);
    // The side of a shape made by a click without a drag.
    static double defaultShapeSize(Unit unit);

    // Artboard corners in view coordinates: top left, top right, bottom
    // right, bottom left.
    std::array<Point, 4> boardCorners(const Board& board) const;
    // The corner of the selected artboard within 6 view points.
    std::optional<int> boardHandleAt(Point view) const;
    // The artboard whose label is under a view point, the top one first.
    std::optional<Board> boardLabelAt(Point view) const;
    // An artboard's name label in view coordinates.
    QRectF boardLabelRect(const Board& board) const;
    // An artboard's name as drawn on the canvas: its label's place in view
    // points, its text and its colour.
    struct BoardLabel {
        QRectF rect;
        QString name;
        QColor colour;
    };
    // The labels of the artboards near the view, and their font.
    QList<BoardLabel> boardLabels() const;
    QFont boardLabelFont() const;
    // Draws labels with a painter in view points, each clipped to its place
    // (`clip` says how that meets the painter's clip); safe on any thread.
    static void drawBoardLabels(QPainter& painter, const QFont& font,
                                const QList<BoardLabel>& labels, Qt::ClipOperation clip);
    // Labels (unless the frame shown has them), and the selected artboard's
    // frame, handles and size badge.
    void drawBoardOverlays(QPainter& painter);
    // The text of the selected artboard's size badge.
    QString boardSizeText(const Board& board) const;

    // Supplies the window's shared context menu, built afresh on each call.
    std::function<QMenu*()> contextMenuProvider;
    // A right-click at a view point: leaves the modes, selects what was
    // clicked (keeping a selection that holds it) and answers the menu.
    QMenu* contextMenuAt(Point view);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // ---- end of keys, shapes, artboards, context menu ----------------------

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The canvas draws nothing that shows whether it has the keyboard: a
    // change of focus (a click on a control of the inspector takes it and
    // hands it back) asks for no redraw.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Steps of gestures and tools that other parts of the canvas implement;
    // until then they take nothing and do nothing. Those answering bool
    // answer whether they took the press.
    bool boardMouseDown(Point world, const PointerEvent& event);
    void boardToolMouseDown(Point world);
    void createMouseDown(Point world, const PointerEvent& event);
    void penMouseDown(Point world, const PointerEvent& event);
    void pointsMouseDown(Point world, const PointerEvent& event);
    void enterPointEdit(const Uuid& id);
    std::optional<int> radiusHandleAt(Point view) const;
    QList<Point> radiusHandles() const;
    void dragResize(Point world, const Modifiers& modifiers);
    void dragRotate(Point world, const Modifiers& modifiers);
    void dragRadius(Point world);
    void dragBoardMove(Point world, const Modifiers& modifiers);
    void dragBoardResize(Point world, const Modifiers& modifiers);
    void dragBoardCreate(Point world, const Modifiers& modifiers);
    void dragCreate(Tool tool, Point start, const Uuid& id, Point world,
                    const Modifiers& modifiers);
    void penDrag(Point world, const Modifiers& modifiers);
    void pointsDrag(Point world, const Modifiers& modifiers);
    void nodeMarqueeSelect(Point a, Point b, const QSet<NodeRef>& base);
    void endCreate(Tool tool, Point start, const Uuid& id);
    void endBoardCreate(const Uuid& id);

    // One step of the gesture in `drag`, by its case.
    void gestureStep(Point world, const Modifiers& modifiers);
    // Ends a gesture taken out of `drag` at the release.
    void finishGesture(const Drag& gesture);

    // The frame of a move drag from the pictures of the items that stay put
    // and the moving items' own bitmaps, made when needed; `sheet` is the
    // background's key. False, drawing
    // nothing, when the state is not a move of whole top-level items.
    bool drawMoveFrame(QPainter& painter, const SheetKey& sheet);

    void drawingDidChange();
    void fontsDidChange();
    void drawArtboardShadow(QPainter& painter, const QRectF& viewRect);

    Document* doc_ = nullptr;
    std::weak_ptr<const void> docAlive_;
    Tool tool_ = Tool::select;
    std::optional<double> realScale_;
    double coveredBottom_ = 0;
    double zoom_ = 1;
    Point origin_{60, 60};

    // Everything kept between redraws.
    RenderCache cache_{[this] { return zoom_ * backingScale(); }};
    // After the last change of the items, `before`, moved some of them by
    // the same whole device pixels and nothing else (a nudge), the last
    // scene at `view` with the pixels of the moved items moved in its own
    // memory: only what the move brings in from past the canvas is drawn.
    // Null, with the scene left as it was, when an item changed otherwise
    // or one that stays put paints where the moved ones paint or read from.
    QImage nudgedScene(const Viewport& view, const RenderCache::ItemsBefore& before);
    // The scene bitmap `to` is `from` with only `pixels` changed, their
    // pixels moved by `shift`: the composed picture made of `from` is
    // brought up to date there alone, moved likewise where the sheet under
    // them is one colour.
    struct SceneChange {
        qint64 from = 0;
        qint64 to = 0;
        QRect pixels;
        QPoint shift; // what of `from` shows in `pixels` moved by it
    };
    std::optional<SceneChange> sceneChange_;
    // Draws the items on `part` (device pixels at `view`) of a painter on
    // device pixels clipped to it: costly ones copied from their bitmaps
    // where these hold what they paint there.
    void drawItemsOnPart(QPainter& painter, const QRect& part, const Viewport& view);
    // Draws the next piece, of `share` of the budget; true when the render
    // is complete.
    bool drawPiece(double share = 1);
    // The bitmap an item is drawn into in bands during a settle; none when
    // it is drawn at once (cheap, small, already held, or over the memory
    // the item bitmaps may take).
    std::optional<BandedItem> bandsFor(const Item& item, const Viewport& view);
    // Draws bands of `banded`, each also onto `scene` (the layer painter) when given,
    // until it is complete (true) or the next band would end past
    // `beforeNs` (the window thread's CPU clock); at least one when `first`.
    // `nsPerWeight` is what a unit of row weight of the bands drawn before
    // cost (0 while none was), the guess for the first band of an item;
    // kept up to date.
    bool drawBands(const Item& item, BandedItem& banded, QPainter* scene, qint64 beforeNs,
                   bool first, double& nsPerWeight);
    // The canvas's device pixels at `view` with the margin past it that
    // item bitmaps are made ahead for: a quarter of the canvas's shorter
    // side on every side.
    static QRect aheadReach(const Viewport& view);
    // Queues the next piece of the item bitmaps made ahead, when a pan's
    // render asked for them and some are still to be made.
    void queueAhead();
    // Draws the next piece of them; true when more is left to do.
    bool drawAheadPiece();
    bool aheadQueued_ = false;
    int aheadRenders_ = 0;
    int stripCopies_ = 0;
    // Copies an item's own bitmap into `part` (device pixels at `view`)
    // of a painter on device pixels; true also when the item paints
    // nothing there, false when no bitmap holds what it paints there.
    bool copyItemBitmap(QPainter& painter, const Item& item, const Viewport& view,
                        const QRect& part);
    // Draws the next piece outside a redraw, once the events waiting now
    // are handled; the window is redrawn when the render is complete or
    // made stale.
    void queuePiece();
    bool pieceQueued_ = false;
    // Queued pieces put off in a row for the redraw a die line that
    // arrived asks for.
    int piecesPutOff_ = 0;
    // Whether a die line arrived that no redraw has shown yet.
    bool dieLineAwaitsRedraw() const;
    // Starts the settle render of a shown canvas in pieces without a
    // redraw, when it comes in pieces (a zoom): the window shows the old
    // picture scaled already. False when the next redraw renders it.
    bool startPiecesWithoutRedraw();
    // The window thread's CPU clock (ns) when the last queued piece ended:
    // a redraw that follows it closely (in the same turn of the event
    // loop) leaves the next piece to the queue.
    qint64 pieceEndNs_ = 0;
    // Drops the bitmaps of single items made for viewports whose pixel grid
    // differs, once a settle render replaced the scene they were made for.
    void forgetOtherViewBitmaps(double backing);
    qint64 renderedPixels_ = 0;
    double drawBacking_ = 0; // the target's pixels per point during draw()
    int renderCount_ = 0;
    QTimer settleTimer_;
    // What the settle timer runs: settle(), once the memory of the bitmap a
    // zoom's settle draws into is touched (on another thread, asked for at
    // the zoom's redraw); meanwhile settleWaiting_ holds.
    void settleWhenReady();
    bool settleWaiting_ = false;
    // Keeps the spare of the selection outlines' bitmap, on memory touched
    // on another thread, for the bitmap a nudge by part of a pixel makes
    // while the shifted one still shows; the size asked for meanwhile.
    void keepOutlineSpare();
    std::optional<QSize> outlineSpareAsked_;
    // The same for the die line's bitmap, stroked anew in bands while the
    // shifted one still shows.
    void keepDieLineSpare();
    std::optional<QSize> dieLineSpareAsked_;
    // Asks for the redraw that paints the next piece of an overlay. When
    // the piece changes nothing shown (`hidden`), the redraw covers one
    // pixel: it strokes the piece and copies none of the canvas-sized
    // bitmaps. The redraw whose piece makes the bitmap whole asks for the
    // whole canvas (false). Asked for on the next turn of the loop: an
    // update asked for while the window paints is not always painted.
    void redrawForPiece(bool hidden);
    // Whether the redraw under way leaves part of the canvas as it was.
    bool partialRedraw_ = false;
    int dieLineBands_ = 0;
    // The shift of the moving items from their bitmap in the frame being
    // drawn, when it is drawn from them.
    std::optional<Point> movedBy_;
    int movingRenders_ = 0;
    int movingAheadRenders_ = 0;
    int liveFrameRenders_ = 0;
    int liveScenes_ = 0;
    // Whether the redraw under way painted a live frame: the selection's
    // outlines, when they must be stroked again, wait for the next redraw.
    bool liveFramePaintedNow_ = false;
    // Whether the last redraw left the selection's outlines to the next.
    bool outlinesDeferred_ = false;
    // Whether the redraw under way composed a picture of the scene anew
    // (the last of a settle render): a die line stroked again after it
    // starts at the next redraw.
    bool sceneComposedNow_ = false;
    int dragBitmapAllocations_ = 0;
    // Runs prepareDragBitmaps() when the loop has nothing else to do.
    QTimer dragPrepTimer_;
    // The size in pixels of the move layers at the window's density.
    QSize moveLayerPixels() const;
    // A bitmap of the move layers with that size and no other user, made
    // when it has none; false without memory for it.
    bool moveLayerBitmap(QImage& image, const QSize& pixels, double backing);
    // A bitmap of `content` (device pixels, clipped to around the canvas).
    // `paint` is given its memory with the pixels not set yet, to paint
    // every one of (the bands clear theirs), and the transform from view
    // points to its pixels; drawVisible holds what it covers meanwhile.
    PlacedBitmap placedBitmap(const QRectF& content, double backing,
                              const std::function<void(QImage&, const QTransform&)>& paint);
    void renderMovingBitmaps(const QList<Item>& moving, const QSet<Uuid>& movingIDs,
                             double backing);
    // The frame and the outlines of `m`'s items when the selection is just
    // `movingIDs`: those shown now when they serve, else stroked.
    void addMovingOutlines(MovingBitmaps& m, const QList<Item>& moving, const QSet<Uuid>& movingIDs,
                           double backing);
    // The moving items' bitmap of a move of the selection made ahead, a
    // band of rows per call; true while rows are left.
    bool paintMovingAhead(const QSet<Uuid>& movingIDs, double backing);
    struct MovingAhead;
    std::shared_ptr<MovingAhead> movingAhead_;
    // The outlines of the moving items, stroked into a bitmap of their own
    // in bands of rows on several threads.
    PlacedBitmap movingOutlines(const QList<Item>& moving, double backing);
    // The outlines of the moving items from the selection's bitmap, when
    // it shows them moved by whole device pixels; none otherwise.
    std::optional<PlacedBitmap> keptOutlines(const QList<Item>& moving, double backing);
    // The drag bitmaps wait for the selection's outlines, stroked in
    // pieces, to be whole.
    bool dragPrepWaiting_ = false;
    int keptOutlineUses_ = 0;
    // Paints the items over all of `image`, whose pixels need not be set,
    // through `toPixels` (world to its pixels), in bands of rows on several
    // threads (Bands.h); false, with nothing painted, when an item can only
    // be drawn on this thread or the image is of another format.
    bool paintItemsInBands(QImage& image, const QList<Item>& items, const QTransform& toPixels);
    // The scene bitmap for `view` from the layer of the last live frame,
    // when that frame drew every item of the drawing as it is now (the
    // redraw after a drag of everything); null otherwise.
    QImage sceneFromLiveFrame(const Viewport& view);
    // A frame of a resize or rotation of many items painted on other
    // threads: the last whole one drawn with its overlays, and the newest
    // step's started when none is being painted. False, with nothing
    // drawn, when this drag's frames are painted here.
    bool drawLiveFrameOffThread(QPainter& painter, const QImage& base, const DragLayers& layers);
    // The redraw after the release of a drag of every item whose frames
    // are painted on other threads (`released`), and those after it until
    // the frame of the drawing as it is now is painted: the last whole
    // frame is drawn with the overlays as they are now and the window's
    // thread waits for no frame. At the release, a frame of an earlier
    // step being painted is given up and the drawing's is started. The
    // frame of the drawing as it is becomes the scene on a redraw of its
    // own (at the release the edit and the panels have their work). False,
    // with nothing drawn, when the scene is taken now.
    bool drawReleasedLiveFrame(QPainter& painter, const Viewport& view, bool released);
    // The last whole frame painted on other threads, with its overlays:
    // the selection frame of its step, and its step's guides with
    // `stepGuides` (else those there are now).
    void showLiveFrame(QPainter& painter, bool stepGuides);
    struct LiveJob;
    // Starts painting the frame of the drag as it is now, over `base` and
    // under `above` (null: the layers of the items and of the outlines
    // alone); false when an item can only be drawn on this thread.
    bool startLiveJob(const QList<Item>& moving, const Viewport& view, const QImage& base,
                      const QImage& above, bool whole);
    // Takes the frame of the job when it is whole; true when it is shown
    // from now on.
    bool adoptLiveJob();
    // After a drag whose frames were painted on other threads: waits for
    // the frame being painted when it is of the items as they are now,
    // else gives it up; after a drag of every item paints the layers of
    // the items and their outlines as they are now, unless that frame
    // has; and hands those outlines to the selection's bitmap.
    void settleLiveJob(const Viewport& view);
    // Gives up the job being painted, once it has stopped.
    void dropLiveJob();
    std::shared_ptr<LiveJob> liveJob_;
    // A resize or rotation was let go, and the canvas has not been drawn
    // since (whether its frames were painted on other threads is for the
    // redraw to find).
    bool liveReleased_ = false;
    // Memory of frames painted on other threads, for the next one: their
    // bitmaps and the room their shapes were recorded in.
    struct LiveSpare {
        QImage image, layer, outlines;
        ItemPainter::Recording shapes;
    } liveSpare_;
    // The selection frame drawn over a frame painted on other threads,
    // while its overlays are drawn.
    std::optional<SelFrame> shownStep_;
    // Whether that frame has the artboards' labels painted in, under the
    // outlines as the overlays lay them.
    bool labelsShown_ = false;
    // Whether the redraw under way is the window's own.
    bool drawingShown_ = false;
    int offThreadFrames_ = 0;

    // Draws the items into a layer painter with the world-to-view transform;
    // the layer covers the canvas at `view`.
    void drawItemsInto(QPainter& painter, const QList<Item>& items, const Viewport& view);
    // While set, drawItemsInto draws an item moved by part of a pixel from
    // its bitmap shifted by that part, counting it in interimItems_.
    bool allowInterim_ = false;
    int interimItems_ = 0;
    // Set by the release of a move until the next redraw: the scene of the
    // moved items is painted in pieces while the drag's last frame shows
    // (MoveRelease.cpp), or, where pieces cannot serve, drawn at once in
    // bands of rows on several threads.
    bool moveReleased_ = false;
    // After the release of a move drawn from bitmaps, its last frame is
    // drawn again from them while the exact scene of the moved items is
    // painted in pieces, one per turn, and swapped in whole (MoveRelease.cpp).
    // False, with nothing drawn, when that frame cannot be drawn.
    bool drawReleasedMove(QPainter& painter, const SheetKey& sheet);
    // The frame of a move from its bitmaps, `m` placed `offset` device pixels
    // from where it was made.
    void drawMovePictures(QPainter& painter, const MovingBitmaps& m, QPoint offset,
                          const QRect& canvas, double backing);
    void queueReleasePiece();
    // The drag bitmaps asked for while that scene is painted are made once
    // it is whole.
    void markReleasePrepWaits();
    // Paints the next piece of the released scene; true once it is whole.
    bool paintReleasePiece();
    struct ReleasedScene;
    std::shared_ptr<ReleasedScene> releasedScene_;
    bool releasePieceQueued_ = false;
    int releasedScenes_ = 0;
    int releasePieces_ = 0;
    int bandedScenes_ = 0;
    int itemBitmapRenders_ = 0;
    int itemBitmapMoves_ = 0;
    int scenesMoved_ = 0;
    int composedMoves_ = 0;

    // Paints the move layers again for the drawing's items now.
    void renderMoveLayers(const Viewport& view, const SheetKey& sheet, const QSet<Uuid>& moving);
    // Sets the move layers out for the drawing's items now, `moving` left
    // out, with nothing painted yet.
    void beginMoveLayers(const Viewport& view, const SheetKey& sheet, const QSet<Uuid>& moving);
    // Paints the next of the move layers begun; false without memory.
    bool paintMoveLayer();
    // Whether the move layers, valid or begun, are for these items, view
    // and sheet.
    bool moveLayersFor(const Viewport& view, const SheetKey& sheet, const QSet<Uuid>& moving) const;
    // The top-level items a move of the selection takes, when it is made
    // of whole top-level items; none otherwise.
    QSet<Uuid> wholeSelectionMoving() const;
    // The canvas's background colour, the background and sheet painted
    // under the items, and the key of what they show.
    QColor backgroundColor() const;
    void paintBackdrop(QPainter& painter, const QRectF& area);
    // The device pixels at `view` where the background and sheet may differ
    // from those `reach` pixels away: the artboards' edges with their
    // shadows, within the canvas. Elsewhere they are one colour over that
    // reach. None when the grid shows.
    std::optional<QList<QRect>> sheetEdges(const Viewport& view, int reach) const;
    SheetKey sheetKeyWith(qint64 scene) const;

    // Whether the last drawOverlays made the die line's bitmap or stroked
    // a band of it: the selection outlines then wait for the next redraw.
    bool dieLineMadeNow_ = false;
    // Whether the selection changed since the last drawOverlays: the
    // outlines of another selection start on the redraw after it.
    bool selectionChangedSinceDraw_ = false;
    // The frame drawSelection drew last and the items it was found for:
    // while the document's answer for the selected items is the same list,
    // the frame of thousands of items is not found again on every redraw.
    struct DrawnFrame {
        QList<Item> items;
        SelFrame frame;
    };
    std::optional<DrawnFrame> drawnFrame_;
    std::optional<Rect> stepBounds_;
    // Keeps the frame of a step of several items (`stepBounds_`) as the
    // one the redraw shows, and starts finding their bounds ahead.
    void keepSteppedFrame();
    // The world bounds of the selected items, which a step of a resize or
    // rotation of several items finds from its frame or from the rim's
    // items alone, found between events some at a time from item `first`
    // on: the release finds the bounds of all of them. A later step
    // (another serial) or the release ends the work.
    void boundsAhead(int serial, qsizetype first);
    int boundsAheadSerial_ = 0;
    // Whether the gesture's items are the whole selection.
    bool wholeSelection(const QHash<Uuid, Item>& items) const;

    std::vector<ObserverToken> observers_;
    // Last: it calls into the canvas, so it goes first.
    InputAdapter input_{this, this};

public:
    // Resizing, rotating, corner radius and the cursor choice.
    // Whether a resize by `handle` keeps the proportions, from the
    // "constrainProportions" setting, Shift and the frame's single item.
    static bool resizeIsProportional(const SelFrame& f, int handle, bool shift);
    // The status text of an absolute rotation given in radians.
    static QString rotationStatus(double radians);
    // The items whose world bounds may reach the edge of the united world
    // bounds of `items` after any affine map of all of them (a rotation's
    // step): those with a point of their outline, or of its curves'
    // controls, on or outside the convex hull of the points their outlines
    // pass through, or less than a small margin inside it. Every other item
    // lies inside that hull, and stays inside it under the map, so that the
    // bounds of these items united are those of all of them.
    static QList<Item> rimItems(const QList<Item>& items);
    // The angle (radians, view coordinates) of handle k from the frame's
    // centre, used to tilt the resize cursor.
    std::optional<double> handleAngle(int k) const;
    // The view positions of the selected rectangle's corner-radius dots.
    QList<Point> cornerRadiusHandles() const { return radiusHandles(); }
    // The cursor updateCursor() chose last.
    CursorChoice cursorChoice = CursorChoice::arrow;
};

} // namespace kestrova
