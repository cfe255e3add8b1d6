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
#include "model/TextSpec.h"

#include "document/Snapshot.h"

#include "platform/DocumentBase.h"

#include <functional>
#include <memory>
#include <optional>

namespace kestrova {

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

    bool autosavesInPlace() const override { return true; }
    void makeWindowControllers() override;
    // The document JSON; throws FormatError.
    QByteArray data(const QString& typeName) const override;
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

private:
    void registerUndo(Snapshot drawing, QList<Uuid> selection, const QString& name);
    void restore(const Snapshot& drawing, const QList<Uuid>& selection, const QString& name);
    void keepSelectionWithin(const QList<Uuid>& selection);
    void closeGesture();
    void postDrawingChanged();

    QList<Uuid> selection_;
    std::optional<Uuid> selectedBoard_;
    std::optional<Drawing> gestureStart_;
    QList<Uuid> gestureSelection_;
};

} // namespace kestrova
