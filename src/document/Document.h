#pragma once
// The document: the drawing of one file or untitled window, its selection of
// items or of one artboard, the text defaults for new text, and the state of
// an open gesture.
//
// Outside gestures every edit goes through change(): the body edits a copy
// of the drawing; an equal result changes nothing, any other is stored as
// one named undo step (a snapshot of the old drawing and selection) and
// posts drawingChanged. Undo and redo restore snapshots and register the
// inverse under the same name.
//
// Continuous interactions are bracketed by beginGesture() and endGesture()
// or cancelGesture(): inside, change() edits in place without undo and
// callers may also write `drawing` directly (posting drawingChanged
// themselves); ending makes one undo step when the drawing differs from the
// start. While a gesture is open the undo manager refuses undo and redo
// (after its will-undo notification gave the gesture's owner the chance to
// end it), so a restore never interleaves with a half-done interaction.
//
// Notifications (object: the document): drawingChanged after every stored
// change, undo, redo, revert, and every change, end or cancel inside or of
// a gesture; selectionChanged when `selection` or `selectedBoard` really
// changes. Reading a file posts nothing; reverting an open document posts
// drawingChanged and drops selected ids that the new drawing lacks.

#include "model/Drawing.h"
#include "model/Enums.h"
#include "model/TextSpec.h"

#include "document/Snapshot.h"

#include "platform/DocumentBase.h"

#include <functional>
#include <memory>
#include <optional>

namespace kestrova {

namespace PathOps {
class DieLineCache;
}

class Document : public DocumentBase {
public:
    // A copied style, shared by every document of the process.
    struct Style {
        std::optional<RGBA> fill;
        std::optional<RGBA> stroke;
        double strokeWidth = 0;
        double opacity = 1;
        std::optional<TextSpec> text; // only when copied from a text item

        friend bool operator==(const Style&, const Style&) = default;
    };
    static std::optional<Style>& copiedStyle();

    // Makes a document's window controllers; installed by the application
    // shell (no windows without one, as in tests).
    using WindowControllerFactory = std::function<std::unique_ptr<WindowControllerBase>(Document&)>;
    static void setWindowControllerFactory(WindowControllerFactory factory);

    // The default content; the undo manager keeps 100 levels.
    explicit Document(Undo undo = Undo::kept);
    ~Document() override;

    bool autosavesInPlace() const override { return true; }
    void makeWindowControllers() override;
    // The document JSON; throws FormatError.
    QByteArray data(const QString& typeName) const override;
    // A copy of the drawing (its lists are shared until either side
    // writes), encoded when the function runs.
    std::function<QByteArray()> snapshot(const QString& typeName) const override;
    // Replaces the drawing with the file's and nothing else: no undo step,
    // no notification. Throws FormatError, leaving the drawing as it was.
    void read(const QByteArray& bytes, const QString& typeName) override;
    // Reads as read() does, then, for the views already showing the
    // document, closes any open gesture without a step, drops selected ids
    // and the selected artboard that the new drawing lacks, and posts
    // drawingChanged.
    void revert(const QByteArray& bytes, const QString& typeName) override;

    // The whole content. Written directly only inside a gesture.
    Drawing drawing;
    TextSpec textDefaults;

    // Selected item ids in the caller's order (any depth). Assigning a
    // non-empty list deselects the artboard; posts selectionChanged when
    // the list differs.
    const QList<Uuid>& selection() const { return selection_; }
    void setSelection(QList<Uuid> ids);
    // Assigning an artboard empties the item selection; posts
    // selectionChanged when the value differs.
    const std::optional<Uuid>& selectedBoard() const { return selectedBoard_; }
    void setSelectedBoard(std::optional<Uuid> id);
    // The artboard selectedBoard names, or null.
    const Board* board() const;

    // The one undoable edit (see above).
    void change(const QString& name, const std::function<void(Drawing&)>& body);

    void beginGesture();
    void endGesture(const QString& name);
    void cancelGesture();
    bool isGestureOpen() const { return gestureStart_.has_value(); }
    const std::optional<Drawing>& gestureStart() const { return gestureStart_; }

    // ---- Shape commands -----------------------------------------------------
    // (Boolean.cpp, Outlines.cpp, Offset.cpp, Trace.cpp)
    //
    // Commands that turn the selection (read bottom-most first) into new
    // outlines. Each edits the drawing in one change() or not at all: where
    // there is nothing to work on they sound the beep (with the reason in
    // the status line) or do nothing, as noted, and leave no undo step.
    // Those that turn text into outlines refuse in the same way, naming the
    // family, while a text they would use is drawn with a stand-in because
    // its font is not loaded.

    // Combines the selection into one new path named after the operation
    // ("Union", "Subtract", "Intersect", "Exclude"; also the undo name) in
    // the place of the topmost item, styled like the bottom item's first
    // leaf, opacity 1. Union needs one item, the others two; a selection
    // with no shapes at all (only pictures) does nothing. An empty result
    // (no area in common, or shapes without area) beeps and changes
    // nothing.
    void boolean(BoolOp op);
    // Merges the shapes of the selection (groups opened, hidden children
    // left out) into one silhouette, bottom to top, where near-white
    // unstroked shapes cut away what lies below them ("Flatten"). Beeps when
    // nothing remains.
    void flatten();
    // Turns texts into groups of letter paths (a single letter into one
    // path), and rectangles, ellipses and paths with rounded corners into
    // plain paths, keeping ids and places ("Create Outlines"). Beeps and
    // changes nothing while a selected text's font is not loaded.
    void outline();
    // Replaces every stroked leaf by the outline of its stroke, filled with
    // the stroke colour, without a corner radius: the outline is made from
    // the rounded path ("Outline Stroke"). Beeps when nothing is stroked.
    void outlineStroke();
    // Adds the selection's area grown (distance > 0) or shrunk by |distance|
    // points as a blue outline directly below the bottom item, and selects
    // it ("Offset Path"). Quietly does nothing when the result is empty.
    void offsetSelection(double distance, bool round);
    // Adds the die line of the selection directly below the bottom item and
    // selects it ("Die Line"). Beeps when there is none. Asked with the
    // cache of a preview of the same line, it finds the preview's work;
    // without, it makes the line from scratch.
    void dieLineSelection(double distance, double smooth, bool keepHoles,
                          PathOps::DieLineCache* cache = nullptr);
    // Puts the traced outlines of a picture (in the picture's own
    // coordinates) directly above it as black shapes and white holes, hides
    // the picture and selects the trace ("Image Trace"). A picture that is
    // gone does nothing; an empty trace beeps.
    void applyTrace(const Uuid& imageID, const QList<SubPath>& paths);

private:
    bool insertBelow(const Uuid& below, Item item, const QString& name);
    // Refuses the command (beep and a reason naming the fonts) when a text
    // among the items' leaves (PathOps::leaves; only stroked ones with
    // `strokedOnly`) is laid out with a stand-in face because its font is
    // not loaded: its outlines would keep the wrong letters. True when it
    // refused.
    bool refuseStandInText(const QList<Item>& items, const QString& command,
                           bool strokedOnly = false);

public:
    // ---- end of shape commands --------------------------------------------

    // ---- Selection queries and structural commands ------------------------
    // (Selection.cpp, Structure.cpp, Arrange.cpp)
    //
    // Every command is one change() (one undo step outside gestures); the
    // commands that select afterwards post drawingChanged before
    // selectionChanged. Locked and hidden items are treated like any other.
    // Whatever the selection holds (ids of deleted items, repeated ids, an
    // item together with its ancestor), no command leaves two items with the
    // same id or loses an item it did not mean to remove.

    // The selected items (copies), in selection order; ids that name no item
    // and repeats of an id are skipped.
    QList<Item> selectedItems() const;
    // selectedItems() in ascending document order: bottom-most first.
    QList<Item> orderedSelection() const;
    // Keeps the ids that name an item, once each, and drops those with a
    // selected enclosing group, which stands for its whole subtree.
    void cleanSelection();

    // Appends the items (back to front) at the front of the top level; with
    // `select` they become the selection, even when nothing was inserted. An
    // item whose id the drawing (or an earlier new item) already holds gets
    // a fresh one, so callers should renew ids themselves.
    void insert(QList<Item> items, const QString& name, bool select);
    // Removes the selected items, then every empty group ("Delete"); the
    // selection becomes empty.
    void deleteSelection();
    // Takes the selected items out and puts the new ones (back to front) at
    // the place of the topmost of them; empty groups go; the new items
    // become the selection. Ids are made unique as by insert().
    void replaceSelection(QList<Item> items, const QString& name);
    // A copy of every selected item, with fresh ids and moved by the offset,
    // directly in front of its source ("Duplicate"); the copies become the
    // selection.
    void duplicateSelection(Point offset);
    // Wraps the selected items in a new group at the place of the topmost
    // ("Group"); a selected item inside another selected one stays inside it.
    void groupSelection();
    // Puts the children of the selected groups in their place ("Ungroup");
    // they replace their groups in the selection.
    void ungroupSelection();

    enum class Arrange { bringForward = 0, sendBackward = 1, bringToFront = 2, sendToBack = 3 };
    // Moves every selected item among its siblings ("Arrange"); the
    // selection stays.
    void arrange(Arrange kind);

private:
    void replaceItems(const QList<Item>& ordered, QList<Item> items, const QString& name);
    // ---- end of selection queries and structural commands -----------------

public:
    // ---- Style, text, artboard, transform and align commands --------------
    // (Style.cpp, TextUpdates.cpp, Boards.cpp, Transform.cpp)
    //
    // One change() each (one named undo step outside gestures). None of them
    // changes `selection`; the artboard commands set `selectedBoard`. They
    // work on the selection in selection order, hidden and locked items
    // included. Numbers that are not finite or out of range (EditChecks.h)
    // change nothing, so no such number reaches the drawing through them.

    // Runs the edit on every leaf of the selected items (a non-group item,
    // pictures included; a group's children at any depth, hidden and locked
    // ones too). A leaf whose edit leaves a bad number keeps its old fields.
    void styleSelection(const QString& name, const std::function<void(Item&)>& edit);
    // Copies the style of the first selected item (of a group: its first
    // visible leaf that is no picture) into copiedStyle(); beeps when there
    // is nothing to copy from.
    void copyStyle();
    // Gives every leaf of the selection the copied style ("Paste Style"):
    // pictures only its opacity, texts also their font settings (keeping
    // their string and kerning). Beeps with nothing copied or selected.
    void pasteStyle();

    // The text items the selection stands for: each selected text, and the
    // visible texts inside selected groups, in selection and walk order.
    QList<Item> textItemsInSelection() const;
    // Runs the edit on the TextSpec of every text of textItemsInSelection(),
    // then copies family, variant, size, tracking and line height of the
    // first of them into textDefaults (also when nothing changed). A text
    // whose edit leaves a bad number keeps its old settings.
    void updateText(const QString& name, const std::function<void(TextSpec&)>& edit);

    // Appends a white artboard named "Artboard n" ("Add Artboard") and
    // selects it. Without a rectangle it goes right of the others with the
    // size of the selected artboard, else of the last one, else Letter. A
    // rectangle that is not finite, has no area or lies out of range adds
    // nothing.
    void addBoard(std::optional<Rect> rect = std::nullopt);
    // Edits the selected artboard; an edit leaving a bad rectangle or colour
    // changes nothing.
    void updateBoard(const QString& name, const std::function<void(Board&)>& edit);
    // Removes the selected artboard ("Delete Artboard"), keeping every item,
    // and deselects it.
    void deleteBoard();
    // The top-level items (copies, back to front) whose world bounds overlap
    // `on` more than any other artboard (the earlier one on a tie).
    QList<Item> items(const Board& on) const;

    // Applies make(union of the selected items' world bounds) to every
    // selected item. Nothing happens when nothing selected has bounds, or
    // when the transform is not finite, is singular, or would carry the
    // selection out of range.
    void transformSelection(const QString& name,
                            const std::function<AffineTransform(const Rect&)>& make);
    // Moves the selection by (dx, dy) ("Nudge").
    void nudge(double dx, double dy);
    // Mirrors the selection within its bounds ("Flip Horizontal", "Flip
    // Vertical").
    void flip(bool horizontal);
    // Lines up an edge or centre of each selected item with that of their
    // union, or of its artboard for a single item ("Align"); a single item
    // on no artboard beeps. Items without bounds stay where they are.
    void align(AlignEdge edge);
    // ---- end of style, text, artboard, transform and align commands -------

private:
    void registerUndo(Snapshot drawing, QList<Uuid> selection, const QString& name);
    void restore(const Snapshot& drawing, const QList<Uuid>& selection, const QString& name);
    void keepSelectionWithin(const QList<Uuid>& selection);
    void closeGesture();
    void postDrawingChanged();

    QList<Uuid> selection_;
    // The answer of the last selectedItems() with the item list and the
    // selection it was found in. Holding both makes any later change to
    // either write to new storage, so equal storage means an equal answer:
    // panels ask for a large selection several times per change.
    struct SelectedItems {
        QList<Item> items;
        QList<Uuid> selection;
        QList<Item> found;
    };
    mutable std::optional<SelectedItems> selectedItems_;
    std::optional<Uuid> selectedBoard_;
    std::optional<Drawing> gestureStart_;
    QList<Uuid> gestureSelection_;
};

} // namespace kestrova
