/*
 * Holds the drawing's editing state: edits, undo, gestures and the selection. An edit enters
 * through change(), which works on a copy and registers a snapshot for undo, and restore() plays a
 * snapshot back while registering its inverse. Between beginGesture() and endGesture() or
 * cancelGesture(), edits go straight into the drawing, and endGesture() turns them into one undo
 * step. Items and an artboard are never left selected together, and views learn of changes through
 * notifications.
 */
#include "document/Document.h"

#include "model/DocumentFormat.h"

#include "platform/Feedback.h"
#include "platform/NotificationCenter.h"

#include <QSet>

namespace kestrova {

namespace {

Document::WindowControllerFactory& windowControllerFactory() {
    static Document::WindowControllerFactory factory;
    return factory;
}

void collectIds(const QList<Item>& items, QSet<Uuid>& ids) {
    for (const Item& item : items) {
        ids.insert(item.id);
        if (const QList<Item>* children = item.kind.asGroup()) collectIds(*children, ids);
    }
}

bool hasBoard(const Drawing& drawing, const Uuid& id) {
    for (const Board& b : drawing.boards)
        if (b.id == id) return true;
    return false;
}

TextSpec defaultTextSpec() {
    TextSpec t;
    t.string = QString();
    t.family = QStringLiteral("Roboto");
    t.variant = QStringLiteral("400");
    t.size = 72;
    t.tracking = 0;
    t.lineHeight = 1.2;
    t.align = TextAlign::left;
    return t;
}

constexpr int undoLevels = 100;

// Lets change() compare the remaining fields without walking the item lists a second time.
Drawing withoutItems(Drawing d) {
    d.items = QList<Item>();
    return d;
}

} // namespace

std::optional<Document::Style>& Document::copiedStyle() {
    static std::optional<Style> style;
    return style;
}

void Document::setWindowControllerFactory(WindowControllerFactory factory) {
    windowControllerFactory() = std::move(factory);
}

Document::Document(Undo undo) : DocumentBase(undo), textDefaults(defaultTextSpec()) {
    if (UndoManager* um = undoManager()) um->setLevelsOfUndo(undoLevels);
}

Document::~Document() {
    // The windows go while this document is still whole: views that tidy up
    // as their windows close may still read it.
    closeWindowControllers();
}

void Document::makeWindowControllers() {
    if (const auto& factory = windowControllerFactory()) addWindowController(factory(*this));
}

QByteArray Document::data(const QString&) const {
    return DocumentFormat::writeDrawing(drawing);
}

std::function<QByteArray()> Document::snapshot(const QString&) const {
    // The closure owns a copy of the drawing, so edits made before it runs do not show in the
    // bytes.
    return [copy = drawing] { return DocumentFormat::writeDrawing(copy); };
}

void Document::read(const QByteArray& bytes, const QString&) {
    drawing = DocumentFormat::readDrawing(bytes);
}

void Document::revert(const QByteArray& bytes, const QString& typeName) {
    read(bytes, typeName);
    // The start of an open gesture belongs to the replaced content.
    closeGesture();
    // Passing selection_ itself is fine, as the kept ids are gathered in a separate list before
    // setSelection() overwrites it.
    keepSelectionWithin(selection_);
    postDrawingChanged();
}

void Document::postDrawingChanged() {
    NotificationCenter::shared().post(Notifications::drawingChanged, this);
}

void Document::setSelection(QList<Uuid> ids) {
    const QList<Uuid> old = selection_;
    selection_ = std::move(ids);
    // selection_ is already set here, and the nested call passes no artboard, so the two setters
    // cannot call each other endlessly. Dropping an artboard for items posts the notification
    // twice.
    if (!selection_.isEmpty() && selectedBoard_) setSelectedBoard(std::nullopt);
    if (selection_ != old) NotificationCenter::shared().post(Notifications::selectionChanged, this);
}

void Document::setSelectedBoard(std::optional<Uuid> id) {
    const std::optional<Uuid> old = selectedBoard_;
    selectedBoard_ = id;
    if (selectedBoard_ && !selection_.isEmpty()) setSelection({});
    if (selectedBoard_ != old)
        NotificationCenter::shared().post(Notifications::selectionChanged, this);
}

// The pointer leads into drawing.boards, so it must not be kept across a change of the drawing. It
// is null when nothing is selected or the drawing lacks the id.
const Board* Document::board() const {
    if (!selectedBoard_) return nullptr;
    for (const Board& b : drawing.boards)
        if (b.id == *selectedBoard_) return &b;
    return nullptr;
}

// Outside a gesture, an edit that leaves the drawing equal to what it was adds no undo step and
// posts nothing. Within one, the body edits the drawing in place and the notification is posted
// regardless.
void Document::change(const QString& name, const std::function<void(Drawing&)>& body) {
    if (gestureStart_) {
        body(drawing);
        postDrawingChanged();
        return;
    }
    Drawing updated = drawing;
    body(updated);
    // The snapshot compares the item lists; the other fields are compared
    // with the items left out.
    Snapshot snapshot(drawing, updated);
    if (!snapshot.itemsDiffer() && withoutItems(drawing) == withoutItems(updated)) return;
    drawing = std::move(updated);
    if (undoManager()) registerUndo(std::move(snapshot), selection_, name);
    postDrawingChanged();
}

// Needs an undo manager, which callers check first. The closure owns its snapshot and selection
// but holds a plain pointer to the document, so it must not run once the document is gone.
void Document::registerUndo(Snapshot snapshot, QList<Uuid> selection, const QString& name) {
    UndoManager* um = undoManager();
    um->registerUndo([this, snapshot = std::move(snapshot), selection = std::move(selection),
                      name] { restore(snapshot, selection, name); });
    um->setActionName(name);
}

// Keeps, in order, the ids of `wanted` that the drawing holds at any depth,
// and deselects an artboard that the drawing lacks.
void Document::keepSelectionWithin(const QList<Uuid>& wanted) {
    QSet<Uuid> ids;
    collectIds(drawing.items, ids);
    QList<Uuid> kept;
    kept.reserve(wanted.size());
    for (const Uuid& id : wanted)
        if (ids.contains(id)) kept.append(id);
    setSelection(std::move(kept));
    if (selectedBoard_ && !hasBoard(drawing, *selectedBoard_)) setSelectedBoard(std::nullopt);
}

void Document::restore(const Snapshot& snapshot, const QList<Uuid>& selection,
                       const QString& name) {
    std::optional<Drawing> older = snapshot.restore(drawing);
    if (!older) {
        // The drawing was changed behind the history's back; restoring would
        // mix two states.
        Feedback::shared().refuse(
            name + QStringLiteral(" could not be undone: the drawing has changed since."), this);
        return;
    }
    // Taken while drawing is still the current state, so that this step can itself be reversed.
    Snapshot inverse(drawing, *older);
    // Saved before keepSelectionWithin() replaces it, as the inverse step has to bring it back.
    QList<Uuid> currentSelection = selection_;
    drawing = std::move(*older);
    // Has to follow the swap of the drawing, since ids are checked against the restored items.
    keepSelectionWithin(selection);
    if (undoManager()) registerUndo(std::move(inverse), std::move(currentSelection), name);
    postDrawingChanged();
}

void Document::beginGesture() {
    // A second begin is ignored, so the first start remains the state that undo or cancel returns
    // to.
    if (gestureStart_) return;
    gestureStart_ = drawing;
    gestureSelection_ = selection_;
    if (UndoManager* um = undoManager()) um->setBlocked(true);
}

void Document::closeGesture() {
    gestureStart_.reset();
    if (UndoManager* um = undoManager()) um->setBlocked(false);
}

void Document::endGesture(const QString& name) {
    if (!gestureStart_) return;
    Drawing start = std::move(*gestureStart_);
    // Lifts the block on the undo manager before the step is registered. The start was moved out
    // first, as closing the gesture discards it.
    closeGesture();
    // However many edits the gesture made, they become one step from start to end, with the
    // selection held at its beginning; a gesture that ends where it began adds none.
    if (!(start == drawing) && undoManager())
        registerUndo(Snapshot(start, drawing), gestureSelection_, name);
    postDrawingChanged();
}

void Document::cancelGesture() {
    if (!gestureStart_) return;
    drawing = std::move(*gestureStart_);
    closeGesture();
    setSelection(gestureSelection_);
    // The gesture's start does not record the selected artboard, so one added during the gesture
    // is deselected here.
    if (selectedBoard_ && !hasBoard(drawing, *selectedBoard_)) setSelectedBoard(std::nullopt);
    postDrawingChanged();
}

} // namespace kestrova
