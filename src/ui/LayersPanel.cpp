/*
 * Shows a document's item tree as a list and turns clicks, keys, drags and name edits on its rows
 * into document changes. LayersOutline is the view: it works out what the pointer hit, keeps the
 * hover and press state that the row delegate reads while painting, and hands the result to
 * LayersPanel, which changes the document. Notifications from the document come back into the
 * panel, which rebuilds the model when the tree's signature differs from the stored one and then
 * brings the row selection in step. The flag syncing_ is shared by both directions of the
 * selection sync, so that neither answers a change the other is making. A rename takes two steps:
 * the model's callback stores it, and the end of editing commits it.
 */
#include "ui/LayersPanel.h"

#include "ui/Field.h"
#include "ui/Theme.h"
#include "ui/ViewUtilities.h"

#include "document/Document.h"
#include "platform/Feedback.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

#include <algorithm>
#include <functional>

namespace kestrova {

namespace {

// Orders rows by their row paths; syncSelection picks the topmost row with it and selectedRowIDs
// sorts by it.
bool displayedBefore(const QModelIndex& a, const QModelIndex& b) {
    return LayersPanelModel::rowPath(a) < LayersPanelModel::rowPath(b);
}

// Strips blanks from both ends by moving two bounds inwards. Unlike QString::trimmed() it leaves
// other white space, such as line breaks, in place. For a space, a tab, "Logo" and a space, start
// stops at 2 and end at 6, so mid(2, 4) gives "Logo". A text of blanks alone brings start up to
// end and gives an empty string.
QString trimmedOfSpacesAndTabs(const QString& text) {
    qsizetype start = 0, end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

// ---- LayersOutline ----------------------------------------------------------

LayersOutline::LayersOutline(LayersPanel* panel, LayersPanelModel* model)
    : QTreeView(panel), panel_(panel), model_(model), input_(this, this) {
    // In a scroll area the mouse events go to the viewport, not to the view around it, so the
    // adapter has to watch the viewport as well.
    input_.watch(viewport());
    // Right presses open the menu themselves.
    setContextMenuPolicy(Qt::PreventContextMenu);
    viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
}

// Takes viewport coordinates, as indexAt() does; a point below the last row gives an invalid
// index, and callers check the result for null.
LayerNode* LayersOutline::nodeAt(QPointF viewportPos) const {
    return model_->nodeAt(indexAt(viewportPos.toPoint()));
}

LayerButton LayersOutline::buttonAt(QPointF viewportPos) const {
    const QModelIndex index = indexAt(viewportPos.toPoint());
    if (!model_->nodeAt(index)) return LayerButton::none;
    // The cell's rectangle begins to the right of the indentation, so the button areas are worked
    // out from the cell of this very row, in viewport coordinates.
    const QRectF cell(visualRect(index));
    if (LayerCell::eyeRect(cell).contains(viewportPos)) return LayerButton::eye;
    if (LayerCell::lockRect(cell).contains(viewportPos)) return LayerButton::lock;
    return LayerButton::none;
}

void LayersOutline::setHovered(std::optional<Uuid> id) {
    // Hover events arrive with every small pointer move; without this test each of them would
    // repaint the whole list.
    if (hovered_ == id) return;
    hovered_ = id;
    viewport()->update();
}

bool LayersOutline::pointerEvent(const PointerEvent& e) {
    using Kind = PointerEvent::Kind;
    // Positions arrive relative to the view, while indexAt() and visualRect() work in the
    // viewport's coordinates.
    const QPointF pos = viewport()->mapFrom(this, e.pos);
    switch (e.kind) {
    case Kind::hover:
    case Kind::enter: {
        LayerNode* n = nodeAt(pos);
        setHovered(n ? std::optional<Uuid>(n->id) : std::nullopt);
        // Hovering is only noted here; false leaves the event to the tree view.
        return false;
    }
    case Kind::leave:
        setHovered(std::nullopt);
        return false;
    case Kind::press: {
        if (e.button == MouseButton::right) {
            if (QMenu* menu = menuFor(pos)) {
                // popup() returns at once, and menuFor() hands the menu over to its caller, so the
                // menu must delete itself when it closes.
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(viewport()->mapToGlobal(pos.toPoint()));
            }
            // A right press counts as used even where no menu opens, so the tree view does not get
            // it and cannot change the selection by its own rules.
            return true;
        }
        if (e.button != MouseButton::left) return false;
        LayerNode* n = nodeAt(pos);
        const LayerButton button = buttonAt(pos);
        // A press on a button only arms it; the click happens on release. Returning true keeps the
        // tree view from selecting the row or beginning a row drag from there. The row is
        // remembered by id rather than by node, so the release can still tell whether it is over
        // the same item.
        if (n && button != LayerButton::none) {
            pressedID_ = n->id;
            pressedButton_ = button;
            viewport()->update();
            return true;
        }
        if (n && e.clickCount == 2) {
            // The disclosure triangle lies left of the cell; a double click
            // there toggles the group as usual.
            const QModelIndex index = indexAt(pos.toPoint());
            if (pos.x() >= visualRect(index).left()) {
                panel_->startEditing(index);
                return true;
            }
        }
        // Other left presses go on to the tree view, which does the selecting, the toggling of
        // groups and the start of row drags.
        return false;
    }
    case Kind::drag:
        // While a button is held, moves are kept from the tree view, so sliding off the eye does
        // not drag the row.
        return pressedButton_ != LayerButton::none;
    case Kind::release: {
        if (pressedButton_ == LayerButton::none) return false;
        // The press is copied and cleared before anything is called, because the click changes the
        // document and may bring notifications back into the panel while it runs.
        const LayerButton pressed = pressedButton_;
        const std::optional<Uuid> id = pressedID_;
        pressedButton_ = LayerButton::none;
        pressedID_.reset();
        viewport()->update();
        LayerNode* n = nodeAt(pos);
        // Counts as a click only if the left button comes up over the same button of the same row;
        // pressing the eye and releasing on the padlock or on another row does nothing.
        if (e.button == MouseButton::left && n && id == n->id && buttonAt(pos) == pressed) {
            if (pressed == LayerButton::eye)
                panel_->eyeClicked(*id);
            else
                panel_->lockClicked(*id);
        }
        return true;
    }
    }
    return false;
}

void LayersOutline::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // With these two hints the base class would move to a neighbouring row and edit that one;
    // SubmitModelCache just ends this edit.
    if (hint == QAbstractItemDelegate::EditNextItem ||
        hint == QAbstractItemDelegate::EditPreviousItem)
        hint = QAbstractItemDelegate::SubmitModelCache;
    QTreeView::closeEditor(editor, hint);
}

bool LayersOutline::keyEvent(const KeyEvent& e) {
    // While a name is being edited, Delete and Backspace belong to the text editor and must not
    // delete the item.
    if (e.kind != KeyEvent::Kind::press || state() == EditingState) return false;
    if (e.key == Qt::Key_Backspace || e.key == Qt::Key_Delete) {
        if (onDelete) onDelete();
        return true;
    }
    return false;
}

QMenu* LayersOutline::menuFor(QPointF viewportPos) {
    const QModelIndex index = indexAt(viewportPos.toPoint());
    if (!model_->nodeAt(index)) return nullptr;
    // A row that is selected already keeps the whole selection, so a right click on one of several
    // selected rows leaves the others selected. Otherwise the select() call below also runs
    // outlineSelectionChanged, so the document's selection is up to date before the menu is made.
    if (!selectionModel()->isSelected(index)) {
        selectionModel()->select(index,
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // NoUpdate moves the current row along without touching the selection just made.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    return panel_->contextMenu ? panel_->contextMenu() : nullptr;
}

void LayersOutline::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    // The whole row, indentation included, takes the selection or hover
    // colour; a selected row looks the same with or without focus.
    const LayerNode* n = model_->nodeAt(index);
    // Starts at 0 and spans the viewport, since the cell's own rectangle would leave out the
    // indentation.
    const QRect row(0, option.rect.y(), viewport()->width(), option.rect.height());
    if (selectionModel()->isSelected(index))
        painter->fillRect(row, Theme::rowSelected().resolve());
    else if (n && hovered_ == n->id)
        painter->fillRect(row, Theme::rowHover().resolve());
    // The base class draws from a copy without these states, so that the style adds no highlight
    // or focus frame over the fill painted above.
    QStyleOptionViewItem plain = option;
    plain.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
    QTreeView::drawRow(painter, plain, index);
}

// Replaces the base version, which takes the dragged rows out of the model after a move; here
// acceptDrop has already moved the items in the document by then.
void LayersOutline::startDrag(Qt::DropActions) {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    auto* drag = new QDrag(this);
    // The drag owns the mime data from here on.
    drag->setMimeData(model_->mimeData(rows));
    // The drop itself moves the items; nothing is removed here afterwards.
    drag->exec(Qt::MoveAction);
}

bool LayersOutline::dropAt(const QMimeData* data, QPointF viewportPos) {
    QDropEvent event(viewportPos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    // Starts out as refused, so the result is true only if dropEvent() accepts the drop.
    event.setAccepted(false);
    dropEvent(&event);
    return event.isAccepted();
}

void LayersOutline::dragEnterEvent(QDragEnterEvent* event) {
    // Rows travel only inside the application.
    if (!event->source()) {
        event->ignore();
        return;
    }
    QTreeView::dragEnterEvent(event);
}

// ---- LayersPanel ------------------------------------------------------------

LayersPanel::LayersPanel(Document* doc, QWidget* parent)
    : QWidget(parent), doc_(doc), model_(new LayersPanelModel(this)),
      delegate_(new LayerRowDelegate(model_, this)), outline_(new LayersOutline(this, model_)) {
    // The members were built in the order of their declaration: the delegate and the outline both
    // take model_, so it has to stay declared before them.
    setFont(Theme::font());
    header_ = new QLabel(QStringLiteral("Layers"), this);
    header_->setFont(Theme::fontSemibold());
    hairline_ = hairline();
    hairline_->setParent(this);

    LayersOutline* o = outline_;
    o->setHeaderHidden(true);
    o->setIndentation(14);
    o->setUniformRowHeights(true);
    o->setRootIsDecorated(true);
    o->setSelectionMode(QAbstractItemView::ExtendedSelection);
    o->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No click or key opens an editor by itself; editing begins through startEditing, whose edit()
    // call works without triggers.
    o->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click on a cell starts a rename, so it must not open or close the group as well.
    o->setExpandsOnDoubleClick(false);
    o->setItemDelegate(delegate_);
    o->setModel(model_);
    o->setDragEnabled(true);
    o->setAcceptDrops(true);
    o->setDropIndicatorShown(true);
    o->setDragDropMode(QAbstractItemView::DragDrop);
    o->setDefaultDropAction(Qt::MoveAction);
    o->setFrameShape(QFrame::NoFrame);
    o->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    o->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    o->viewport()->setAutoFillBackground(false);
    applyTheme();
    themeObserver_ = ObserverToken(Theme::changedNotification, nullptr,
                                   [this](const Notification&) { applyTheme(); });

    // The delegate asks for this state at each painting, so a change of hover or press needs
    // nothing but a repaint of the viewport.
    delegate_->hoveredID = [o] { return o->hoveredID(); };
    delegate_->pressedButton = [o] { return std::pair(o->pressedID_, o->pressedButton_); };

    // Becomes null when the panel is destroyed. The context menu has no parent and can outlive the
    // panel, so its actions have to test this before they use it.
    QPointer<LayersPanel> self(this);
    o->onDelete = [self] {
        if (self && self->doc_) self->doc_->deleteSelection();
    };
    model_->canDrop = [this](const QMimeData* data, std::optional<Uuid> target, int) {
        // An empty list is refused here because validateDrop would accept it at the top level,
        // having no id to object to.
        const QList<Uuid> ids = LayersPanelModel::draggedIDs(data);
        return !ids.isEmpty() && validateDrop(ids, target);
    };
    model_->drop = [this](const QMimeData* data, std::optional<Uuid> target, int childIndex) {
        return acceptDrop(LayersPanelModel::draggedIDs(data), target, childIndex);
    };
    // The name is applied once the editor has closed, so that the reload the
    // rename causes never removes an editor Qt is still working with.
    model_->rename = [this](const Uuid& id, const QString& text) {
        pendingRename_ = std::pair(id, text);
    };
    // Must come after setModel(), which gives the view the selection model this connects to.
    connect(o->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { outlineSelectionChanged(); });
    // Slots run in the order they were connected. The view was connected by setItemDelegate()
    // above, so it handles the closing first and editorClosed comes after it.
    connect(delegate_, &QAbstractItemDelegate::closeEditor, this, [this] { editorClosed(); });

    contextMenu = [self] {
        return makeContextMenu([self](const QString& action) {
            if (self && self->onAction) self->onAction(action);
        });
    };

    // A panel without a document is allowed: it observes no document, and the handlers return
    // early.
    if (doc_) {
        const void* object = doc_;
        renameObserver_ = ObserverToken(Notifications::renameLayer, object,
                                        [this](const Notification&) { renameSelected(); });
        drawingObserver_ = ObserverToken(Notifications::drawingChanged, object,
                                         [this](const Notification&) { reloadIfNeeded(); });
        selectionObserver_ = ObserverToken(Notifications::selectionChanged, object,
                                           [this](const Notification&) { selectionChanged(); });
    }
    resize(240, 400);
    reloadIfNeeded();
}

LayersPanel::~LayersPanel() = default;

// The observers go before the pointer is cleared, so no further document notification arrives. The
// rows stay listed, but clicks on them change nothing.
void LayersPanel::detachDocument() {
    renameObserver_.reset();
    drawingObserver_.reset();
    selectionObserver_.reset();
    doc_ = nullptr;
}

// The menu has no parent, so the caller owns it. Each action keeps its own copy of send, because
// it fires long after this call has returned and the reference may be gone.
QMenu* LayersPanel::makeContextMenu(const std::function<void(const QString&)>& send) {
    auto* menu = new QMenu;
    const auto item = [&](const QString& title, const QString& action) {
        QObject::connect(menu->addAction(title), &QAction::triggered, menu,
                         [send, action] { send(action); });
    };
    item(QStringLiteral("Cut"), QStringLiteral("cut:"));
    item(QStringLiteral("Copy"), QStringLiteral("copy:"));
    item(QStringLiteral("Paste"), QStringLiteral("paste:"));
    item(QStringLiteral("Duplicate"), QStringLiteral("duplicate:"));
    item(QStringLiteral("Copy Style"), QStringLiteral("copyStyle:"));
    item(QStringLiteral("Paste Style"), QStringLiteral("pasteStyle:"));
    item(QStringLiteral("Delete"), QStringLiteral("delete:"));
    menu->addSeparator();
    item(QStringLiteral("Rename"), QStringLiteral("renameLayer:"));
    item(QStringLiteral("Group"), QStringLiteral("groupItems:"));
    item(QStringLiteral("Ungroup"), QStringLiteral("ungroupItems:"));
    menu->addSeparator();
    item(QStringLiteral("Bring to Front"), QStringLiteral("bringToFront:"));
    item(QStringLiteral("Send to Back"), QStringLiteral("sendToBack:"));
    menu->addSeparator();
    item(QStringLiteral("Create Outlines"), QStringLiteral("outlineItems:"));
    item(QStringLiteral("Flatten"), QStringLiteral("flattenItems:"));
    item(QStringLiteral("Show/Hide"), QStringLiteral("toggleHidden:"));
    item(QStringLiteral("Lock/Unlock"), QStringLiteral("toggleLock:"));
    return menu;
}

// The palettes hold resolved colours, so they must be set again whenever the theme changes. The
// painting code resolves its colours at each painting and only needs the repaints requested at the
// end.
void LayersPanel::applyTheme() {
    QPalette headerPalette = header_->palette();
    headerPalette.setColor(QPalette::WindowText, Theme::text().resolve());
    header_->setPalette(headerPalette);
    QPalette listPalette = outline_->palette();
    // Together with the viewport's disabled background fill, this lets the panel colour from
    // paintEvent show behind the rows.
    listPalette.setColor(QPalette::Base, Qt::transparent);
    // Rows paint their own selection; the style's highlight stays invisible.
    listPalette.setColor(QPalette::Highlight, Qt::transparent);
    listPalette.setColor(QPalette::Text, Theme::text().resolve());
    listPalette.setColor(QPalette::HighlightedText, Theme::text().resolve());
    outline_->setPalette(listPalette);
    update();
    outline_->viewport()->update();
}

void LayersPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::panel().resolve());
}

void LayersPanel::resizeEvent(QResizeEvent*) {
    header_->adjustSize();
    header_->move(16, 14);
    hairline_->setGeometry(0, 40, width(), 1);
    // The list starts below the hairline, which fills y = 40 alone. At a panel height of 30 the
    // difference is -15, and the list gets height 0 instead of a negative one.
    outline_->setGeometry(0, 45, width(), std::max(0, height() - 45));
}

// ---- Reload and selection sync ------------------------------------------------

void LayersPanel::reloadIfNeeded() {
    if (!doc_) return;
    if (!doc_->isGestureOpen()) {
        reload();
        return;
    }
    // Inside a gesture the list stays as it is, but the row of a single
    // selected item keeps its name up to date: a text being typed is named
    // after its words as they come.
    const QList<Uuid>& selection = doc_->selection();
    // With none or several items selected, the names wait for the next reload.
    if (selection.size() != 1) return;
    if (const std::optional<Item> item = doc_->drawing.find(selection.front()))
        model_->updateName(item->id, item->name);
}

void LayersPanel::selectionChanged() {
    if (!doc_) return;
    // A gesture that creates an item and selects it (a new text being
    // typed) keeps its gesture open for a long time; the selected item must
    // be listed at once, so a selection naming an unlisted item reloads
    // even inside a gesture. Drags never reach here frame by frame.
    for (const Uuid& id : doc_->selection())
        if (!model_->indexOf(id).isValid() && doc_->drawing.find(id)) {
            // Reached only for an id that the drawing has and the list lacks; an id unknown to
            // both cannot cause a reload.
            reload();
            return;
        }
    syncSelection();
}

void LayersPanel::reload() {
    QString signature = layersSignature(doc_->drawing);
    // An equal signature means the rows would come out the same, so expansion, scroll position and
    // an open editor are left alone.
    if (signature == signature_) return;
    signature_ = std::move(signature);
    ++reloads_;

    // Open groups are remembered by id, so that they can be matched with the nodes present after
    // the rebuild. A group that has vanished is simply not found again.
    QSet<Uuid> expanded;
    for (LayerNode* n : model_->presentNodes())
        if (n->isGroup() && outline_->isExpanded(model_->indexOf(n))) expanded.insert(n->id);

    // A rename still waiting belongs to the old list and is dropped. One being committed is not
    // lost, since editorClosed takes it out before it changes the document.
    pendingRename_.reset();
    // Rebuilding can clear the row selection; without the guard outlineSelectionChanged would copy
    // that empty selection into the document. The guard must be down again before syncSelection,
    // which does nothing while it is set.
    syncing_ = true;
    model_->rebuild(doc_->drawing);
    syncing_ = false;
    // Pre-order, so a parent opens before its children.
    for (LayerNode* n : model_->presentNodes())
        if (n->isGroup() && expanded.contains(n->id)) outline_->expand(model_->indexOf(n));
    syncSelection();
}

QItemSelection LayersPanel::rowRanges(QList<QModelIndex> rows) const {
    // Qt compares an old and a new selection range by range, so a Select
    // All of thousands of rows given one range per row would cost far more
    // than linear time; rows that follow each other under one parent make
    // one range instead.
    const auto parentOf = [this](const QModelIndex& index) -> const void* {
        const LayerNode* n = model_->nodeAt(index);
        return n ? n->parent : nullptr;
    };
    // Brings rows of one parent together, then sorts them by row. Which parent comes first does
    // not matter, as long as the order is consistent; std::less guarantees that for unrelated
    // pointers, where a plain < does not.
    std::sort(rows.begin(), rows.end(), [&](const QModelIndex& a, const QModelIndex& b) {
        const void* pa = parentOf(a);
        const void* pb = parentOf(b);
        if (pa != pb) return std::less<const void*>()(pa, pb);
        return a.row() < b.row();
    });
    QItemSelection ranges;
    // Each pass takes one run and continues after it. Rows 2, 3, 3 and 5 of one parent give 2 to
    // 3, as the second 3 is within last + 1, and then 5 alone, as 5 is more than 4.
    for (qsizetype i = 0; i < rows.size();) {
        const QModelIndex first = rows[i];
        const void* parent = parentOf(first);
        int last = first.row();
        qsizetype j = i + 1;
        // Repeated rows (an id listed twice) join the run too.
        for (; j < rows.size() && parentOf(rows[j]) == parent && rows[j].row() <= last + 1; ++j)
            last = std::max(last, rows[j].row());
        ranges.append(QItemSelectionRange(first, first.siblingAtRow(last)));
        i = j;
    }
    return ranges;
}

void LayersPanel::syncSelection() {
    if (!doc_ || syncing_) return;
    syncing_ = true;
    const QList<Uuid>& selection = doc_->selection();
    QList<QModelIndex> rows;
    rows.reserve(selection.size());
    for (const Uuid& id : selection) {
        const QModelIndex index = model_->indexOf(id);
        // Selected ids without a row are passed over.
        if (!index.isValid()) continue;
        // Collected from the row upwards but prepended, so the outermost group is expanded first
        // and each parent is open before its child.
        QList<QModelIndex> ancestors;
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
            ancestors.prepend(p);
        for (const QModelIndex& a : ancestors)
            if (!outline_->isExpanded(a)) outline_->expand(a);
        rows.append(index);
    }
    // An empty set of ranges still clears the old selection, which is how deselecting everything
    // reaches the list.
    outline_->selectionModel()->select(rowRanges(rows), QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    // With nothing selected, the current row and the scroll position stay as they are.
    if (!rows.isEmpty()) {
        const QModelIndex topmost = *std::min_element(rows.begin(), rows.end(), displayedBefore);
        outline_->selectionModel()->setCurrentIndex(topmost, QItemSelectionModel::NoUpdate);
        outline_->scrollTo(topmost);
    }
    syncing_ = false;
}

QList<Uuid> LayersPanel::selectedRowIDs() const {
    // selectedRows() promises no particular order, so the rows are sorted into the order shown.
    QModelIndexList rows = outline_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), displayedBefore);
    QList<Uuid> ids;
    ids.reserve(rows.size());
    for (const QModelIndex& index : rows)
        if (LayerNode* n = model_->nodeAt(index)) ids.append(n->id);
    return ids;
}

void LayersPanel::outlineSelectionChanged() {
    if (!doc_ || syncing_) return;
    // Setting the document's selection notifies this panel in turn; with the guard up,
    // syncSelection returns at once and does not rewrite the rows the user is just selecting.
    syncing_ = true;
    doc_->setSelection(selectedRowIDs());
    doc_->cleanSelection();
    syncing_ = false;
}

// ---- Renaming -----------------------------------------------------------------

bool LayersPanel::isShown(const QModelIndex& index) const {
    if (!model_->nodeAt(index)) return false;
    // Shown means that every group above the row is open. A row merely scrolled out of sight
    // counts as shown.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        if (!outline_->isExpanded(p)) return false;
    return true;
}

void LayersPanel::renameSelected() {
    if (!doc_) return;
    if (doc_->selection().isEmpty()) {
        Feedback::shared().refuse(QStringLiteral("Rename: nothing is selected."), doc_);
        return;
    }
    // Takes the first id in the document's order of selection, which need not be the topmost
    // selected row.
    const QModelIndex index = model_->indexOf(doc_->selection().first());
    if (!isShown(index)) {
        Feedback::shared().refuse(
            QStringLiteral("Rename: the selected layer is inside a closed group."), doc_);
        return;
    }
    // Comes after the isShown test because QTreeView::scrollTo() opens closed parents, which would
    // make the refusal above pointless.
    outline_->scrollTo(index);
    startEditing(index);
}

bool LayersPanel::startEditing(const QModelIndex& index) {
    if (!isShown(index)) return false;
    outline_->edit(index);
    // This form of edit() returns nothing, so success is read from whether the row now has an
    // editor widget.
    return outline_->indexWidget(index) != nullptr;
}

// Runs after every edit, whether or not a name was handed in. The pending rename is emptied before
// it is committed, so it cannot be applied a second time; with none pending, only the focus moves.
void LayersPanel::editorClosed() {
    if (auto rename = std::exchange(pendingRename_, std::nullopt))
        commitRename(rename->first, rename->second);
    focusCanvas();
}

void LayersPanel::commitRename(const Uuid& id, const QString& text) {
    if (!doc_) return;
    const QString name = trimmedOfSpacesAndTabs(text);
    // A name of blanks alone leaves the old name in place and makes no change to the document.
    if (name.isEmpty()) return;
    doc_->change(QStringLiteral("Rename"),
                 [&](Drawing& d) { d.update(id, [&](Item& item) { item.name = name; }); });
}

void LayersPanel::focusCanvas() {
    // The canvas library installs the finder fields use too.
    QWidget* top = window();
    if (QWidget* canvas = Field::focusTargetIn(top))
        canvas->setFocus(Qt::OtherFocusReason);
    else
        top->setFocus(Qt::OtherFocusReason);
}

// ---- Eye and padlock ------------------------------------------------------------

void LayersPanel::eyeClicked(const Uuid& id) {
    // Looked up anew by id, and null if the item has left the list. The node is read only for the
    // title, before the change runs; the change may rebuild the list, so the node is not used
    // after it.
    LayerNode* n = model_->nodeAt(model_->indexOf(id));
    if (!doc_ || !n) return;
    // The name follows what the row shows; the body flips the stored flag.
    doc_->change(n->hidden ? QStringLiteral("Show") : QStringLiteral("Hide"),
                 [&](Drawing& d) { d.update(id, [](Item& item) { item.hidden = !item.hidden; }); });
}

// Works as eyeClicked does: the title comes from the row's node, and the flag is flipped on the
// stored item.
void LayersPanel::lockClicked(const Uuid& id) {
    LayerNode* n = model_->nodeAt(model_->indexOf(id));
    if (!doc_ || !n) return;
    doc_->change(n->locked ? QStringLiteral("Unlock") : QStringLiteral("Lock"),
                 [&](Drawing& d) { d.update(id, [](Item& item) { item.locked = !item.locked; }); });
}

// ---- Drag and drop ----------------------------------------------------------------

bool LayersPanel::validateDrop(const QList<Uuid>& ids, const std::optional<Uuid>& target) const {
    if (!doc_) return false;
    // No target means the top level, which is inside no item, so no id can be its own ancestor
    // there.
    if (!target) return true;
    const std::optional<Item> item = doc_->drawing.find(*target);
    if (!item || !item->kind.isGroup()) return false;
    // Nothing goes into itself or into its own descendant.
    const QList<Uuid> ancestry = doc_->drawing.ancestry(*target);
    return std::none_of(ids.begin(), ids.end(),
                        [&](const Uuid& id) { return ancestry.contains(id); });
}

bool LayersPanel::acceptDrop(const QList<Uuid>& ids, const std::optional<Uuid>& target,
                             int childIndex) {
    if (ids.isEmpty() || !doc_) return false;
    // Qt asks before dropping, but a drop that would put an item inside
    // itself must never run: the moved subtree would be lost.
    if (!validateDrop(ids, target)) return false;
    // The drawing keeps the children of a level from back to front, while the list shows the
    // front-most at the top; prepending turns one order into the other.
    QList<Uuid> displayed;
    for (const Item& child : doc_->drawing.children(target))
        displayed.prepend(child.id);

    doc_->change(QStringLiteral("Reorder"), [&](Drawing& d) {
        // A negative index, a drop onto the group itself, becomes 0, the top of the group.
        qsizetype p = std::max(childIndex, 0);
        QList<Item> removed;
        for (const Uuid& id : ids) {
            const qsizetype at = displayed.indexOf(id);
            const std::optional<Drawing::Location> where = d.location(id);
            // Taking out an item listed above the drop position moves that
            // position up one row.
            if (at >= 0 && at < p && where && where->parent == target) --p;
            if (std::optional<Item> item = d.remove(id)) removed.append(std::move(*item));
        }
        // Ids from another document move nothing, and leave the tree alone.
        if (removed.isEmpty()) return;
        // Turns a position counted from the top of the list into one counted from the back. With
        // three children left and p = 2, k is 1: one child stays behind the drop and two in front.
        // A p beyond the end gives 0, the very back.
        const qsizetype k = std::max<qsizetype>(d.children(target).size() - p, 0);
        for (qsizetype i = removed.size() - 1; i >= 0; --i)
            d.insert(removed[i], target, k);
        // Runs after the insertion, so a target group that was briefly emptied of its own children
        // has them back and is not removed.
        d.pruneEmptyGroups();
    });
    doc_->setSelection(ids);
    return true;
}

} // namespace kestrova
