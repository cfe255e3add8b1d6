#pragma once
// The layers panel: the left-hand list of every item of a document's
// drawing as an outline (group children indented under their group), the
// front-most item at the top of each level.
//
// The list reloads only when the signature of the item tree changes (so
// moves, resizes and colour edits never reload it) and not while a
// gesture is open, unless the selection names an item the list lacks (an
// item a gesture created, such as a text being typed). Its row selection and the document's
// selection follow each other both ways; a guard keeps the two directions from feeding each other.
// Rows show kind, name and eye and padlock buttons (undoable "Hide", "Show", "Lock", "Unlock");
// names are edited in place ("Rename"); dragged rows move items within a level, into or out of
// groups ("Reorder"); Delete and Backspace delete the selection; a right click offers the context
// menu, whose commands travel as action identifiers ("delete:",
// "renameLayer:"…) through onAction.
//
// The panel is owned by its document's window, so it never outlives the
// document in the program; detachDocument() tells it that the document is
// gone, after which every handler does nothing.

#include "ui/InputEvents.h"
#include "ui/LayersPanelModel.h"
#include "ui/LayersPanelRows.h"

#include "platform/NotificationCenter.h"

#include <QItemSelection>
#include <QPointer>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMenu;

namespace kestrova {

class Document;
class LayersPanel;

class LayersOutline : public QTreeView, public InputHandler {
    Q_OBJECT
public:
    LayersOutline(LayersPanel* panel, LayersPanelModel* model);

    // Delete and Backspace call it (and are used either way).
    std::function<void()> onDelete;

    bool pointerEvent(const PointerEvent& e) override;
    bool keyEvent(const KeyEvent& e) override;

    // The menu for a right click at a point of the viewport: null below the
    // rows; otherwise the clicked row becomes the only selected one unless
    // it is selected already, then a new menu from the panel comes back
    // (owned by the caller).
    QMenu* menuFor(QPointF viewportPos);

    // Drops data at a viewport point as a drag released there would (Qt
    // delivers drop events only during a real drag); true when it moved.
    bool dropAt(const QMimeData* data, QPointF viewportPos);

    // The node of the row under a viewport point, and which button of it.
    LayerNode* nodeAt(QPointF viewportPos) const;
    LayerButton buttonAt(QPointF viewportPos) const;
    std::optional<Uuid> hoveredID() const { return hovered_; }

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;

protected slots:
    // Tab and Shift+Tab end a rename as Return does: the editor never moves
    // on to the next or previous row, which would change the selection.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void setHovered(std::optional<Uuid> id);

    LayersPanel* panel_;
    LayersPanelModel* model_;
    std::optional<Uuid> hovered_;
    std::optional<Uuid> pressedID_;
    LayerButton pressedButton_ = LayerButton::none;
    InputAdapter input_;

    friend class LayersPanel;
};

class LayersPanel : public QWidget {
    Q_OBJECT
public:
    explicit LayersPanel(Document* doc, QWidget* parent = nullptr);
    ~LayersPanel() override;

    Document* document() const { return doc_; }
    void detachDocument();

    LayersOutline* outline() const { return outline_; }
    LayersPanelModel* model() const { return model_; }
    const QString& signature() const { return signature_; }
    // How many times the list has been rebuilt.
    int reloadCount() const { return reloads_; }

    // Receives the identifiers of the context menu's commands until the
    // window's command router takes them.
    std::function<void(const QString& action)> onAction;
    // Makes the context menu; the default builds the window's item menu.
    std::function<QMenu*()> contextMenu;
    // The window's item context menu: each entry sends its identifier.
    static QMenu* makeContextMenu(const std::function<void(const QString&)>& send);

    // Rebuilds the list when the tree's signature changed and no gesture is
    // open; the row selection then follows the document again.
    void reloadIfNeeded();
    // Document to list: expands the groups holding selected items, selects
    // exactly their rows and scrolls the topmost into view.
    void syncSelection();
    // The ids of the selected rows from the top of the list down.
    QList<Uuid> selectedRowIDs() const;

    // Starts editing the name of the first selected item; beeps when
    // nothing is selected or its row is not shown.
    void renameSelected();
    // Edits the name of the row of an index; false when it is not shown.
    bool startEditing(const QModelIndex& index);
    // The end of editing a name: trims spaces and tabs and renames the item
    // ("Rename") unless the result is blank.
    void commitRename(const Uuid& id, const QString& text);

    // The eye and padlock of a row: flip the item's hidden or locked flag.
    void eyeClicked(const Uuid& id);
    void lockClicked(const Uuid& id);

    // Drops of dragged rows onto a group (or the top level for none) at a
    // displayed child index (negative: onto the group itself).
    bool validateDrop(const QList<Uuid>& ids, const std::optional<Uuid>& target) const;
    bool acceptDrop(const QList<Uuid>& ids, const std::optional<Uuid>& target, int childIndex);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // Rebuilds the list when the tree's signature changed, gesture or not.
    void reload();
    // The document's selection changed: reloads when it names an unlisted
    // item, else brings the row selection in step.
    void selectionChanged();
    void outlineSelectionChanged();
    void editorClosed();
    void focusCanvas();
    bool isShown(const QModelIndex& index) const;
    // The rows as few selection ranges: one per run of rows that follow
    // each other under one parent.
    QItemSelection rowRanges(QList<QModelIndex> rows) const;
    void applyTheme();

    Document* doc_;
    LayersPanelModel* model_;
    LayerRowDelegate* delegate_;
    LayersOutline* outline_;
    QLabel* header_;
    QWidget* hairline_;
    bool syncing_ = false;
    QString signature_;
    int reloads_ = 0;
    std::optional<std::pair<Uuid, QString>> pendingRename_;
    ObserverToken renameObserver_, drawingObserver_, selectionObserver_, themeObserver_;
};

} // namespace kestrova
