// The document window's commands: view, drawing settings, object, lock and
// hide, artboards and names, tools, the clipboard twins and delete, and
// their validation (enabled, check mark, switched title). Each command is
// thin: one document command or canvas operation, plus the status text,
// the choice between two opposite edits or the dialog the document does not
// make itself.

#include "app/WindowController.h"

#include "app/MenuBar.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "model/Unit.h"
#include "platform/Feedback.h"
#include "ui/LayersPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <unordered_map>

namespace kestrova {

namespace {

// One question shared by all windows, created on first use. It starts empty, and while it is empty
// offsetPath() shows its own dialog.
WindowController::OffsetQuestion& offsetQuestion() {
    static WindowController::OffsetQuestion question;
    return question;
}

// The canvas's own clipboard, until a test installs hooks of its own.
WindowController::ClipboardHooks canvasClipboard() {
    WindowController::ClipboardHooks hooks;
    hooks.copy = [](CanvasView* canvas) {
        // The result tells cut whether it may remove anything, so a copy that the canvas does not
        // allow, or does not know, must give false.
        if (!canvas || !canvas->validateEdit(QStringLiteral("copy:")).value_or(false)) return false;
        canvas->copy();
        return true;
    };
    hooks.paste = [](CanvasView* canvas, bool inPlace) {
        if (canvas) canvas->pasteItems(inPlace);
    };
    hooks.removeSelectedText = [](CanvasView* canvas) {
        // The mode is tested here as well, so that a call outside text editing does nothing
        // instead of running the canvas's general delete command.
        if (canvas && canvas->mode.isText()) canvas->deleteCommand();
    };
    hooks.deleteSelectedNodes = [](CanvasView* canvas) {
        if (canvas && canvas->mode.isPoints()) canvas->deleteSelectedNodes();
    };
    return hooks;
}

// Filled with the canvas's own hooks on first use. setClipboardHooks() replaces the whole set, so
// a hook left empty there stays empty; callers test each one before calling it.
WindowController::ClipboardHooks& clipboardHooks() {
    static WindowController::ClipboardHooks hooks = canvasClipboard();
    return hooks;
}

// Asks for the distance and the corner style in a modal dialog. The text is returned as typed, for
// offsetPath() to parse; cancelling or closing the dialog gives none.
std::optional<WindowController::OffsetAnswer> askOffset(QWidget* parent, const QString& message,
                                                        const QString& informative,
                                                        const QString& initial) {
    QDialog dialog(parent);
    dialog.setWindowTitle(message);
    // The layout and the widgets added to it become the dialog's children and are deleted with it,
    // so none is deleted by hand.
    auto* column = new QVBoxLayout(&dialog);
    auto* title = new QLabel(message);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    column->addWidget(new QLabel(informative));
    auto* field = new QLineEdit(initial);
    field->setFixedWidth(200);
    auto* round = new QCheckBox(QStringLiteral("Round corners"));
    round->setChecked(true);
    column->addWidget(field);
    column->addSpacing(8);
    column->addWidget(round);
    auto* buttons = new QDialogButtonBox;
    QPushButton* offset =
        buttons->addButton(QStringLiteral("Offset"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    offset->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    field->setFocus(Qt::OtherFocusReason);
    // With the suggested distance selected, typing replaces it at once.
    field->selectAll();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Both widgets die with the dialog at the end of this function, so their values are copied out
    // here.
    return WindowController::OffsetAnswer{field->text(), round->isChecked()};
}

// Looks for the ids in the whole drawing and skips those that name no item, so a stale id alone
// does not enable Ungroup.
bool anyGroupSelected(const Document& doc) {
    for (const Uuid& id : doc.selection())
        if (auto item = doc.drawing.find(id); item && item->kind.isGroup()) return true;
    return false;
}

// The selected ids that name items anywhere in the tree, with the items.
QList<Item> foundSelection(const Document& doc) {
    QList<Item> found;
    for (const Uuid& id : doc.selection())
        if (auto item = doc.drawing.find(id)) found.append(*item);
    return found;
}

// Clears the lock on every item, at any depth of groups.
void unlockTree(QList<Item>& items) {
    for (Item& item : items) {
        item.locked = false;
        if (const QList<Item>* group = item.kind.asGroup()) {
            // The group's list can only be read through the pointer, so the children are unlocked
            // in a copy.
            QList<Item> children = *group;
            unlockTree(children);
            // A group is rebuilt only if something inside it changed. The comparison has to come
            // before the assignment, which replaces the list that `group` points to.
            if (children != *group) item.kind = Kind::group(std::move(children));
        }
    }
}

} // namespace

// Applies to all windows; an empty function brings the built-in dialog back.
void WindowController::setOffsetQuestion(OffsetQuestion question) {
    offsetQuestion() = std::move(question);
}

void WindowController::setClipboardHooks(ClipboardHooks hooks) {
    clipboardHooks() = std::move(hooks);
}

bool WindowController::selectedTextRange() const {
    // Caret and anchor are the two ends of the text selection; when they are equal there is only
    // an insertion point and nothing to copy.
    return canvas_ && canvas_->mode.isText() && canvas_->caret != canvas_->anchor;
}

// Returns none for an action this window does not answer, which is not the same as an answer that
// disables it. An action handled by perform() needs an entry here too, or it is reported as
// unknown.
std::optional<Validation> WindowController::validate(const QString& action) {
    // Select All belongs to the canvas alone, when it has the focus.
    if (action == QLatin1String("selectAll:")) {
        // With the focus elsewhere, in a text field for example, the window gives no answer at all
        // rather than a disabled one.
        if (!canvas_ || !window_ || window_->focusWidget() != canvas_) return std::nullopt;
        return Validation{canvas_->validateEdit(action).value_or(false), {}, {}};
    }
    const bool selected = !document_.selection().isEmpty();
    const bool board = document_.board() != nullptr;
    const auto is = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (action == QLatin1String(name)) return true;
        return false;
    };
    const auto enabled = [](bool on) { return Validation{on, {}, {}}; };
    const auto checked = [](bool on) { return Validation{true, on, {}}; };
    const Drawing& d = document_.drawing;

    // The window's own commands.
    if (is({"performClose:", "performMiniaturize:", "performZoom:"})) return Validation{};
    // The title names what the command will do next, so it is worked out from the present state
    // each time.
    if (action == QLatin1String("toggleFullScreen:"))
        return Validation{true,
                          {},
                          window_ && window_->isFullScreen() ? QStringLiteral("Exit Full Screen")
                                                             : QStringLiteral("Enter Full Screen")};

    if (action == QLatin1String("toggleLayers:"))
        return Validation{true,
                          {},
                          layersShown() ? QStringLiteral("Hide Layer Panel")
                                        : QStringLiteral("Show Layer Panel")};
    if (action == QLatin1String("toggleGrid:")) return checked(d.showGrid);
    if (action == QLatin1String("toggleSnap:")) return checked(d.snapToGrid);
    if (action == QLatin1String("toggleGuides:")) return checked(d.smartGuides);
    if (action == QLatin1String("ungroupItems:")) return enabled(anyGroupSelected(document_));
    // These need two operands; the commands listed below them work from one selected item.
    if (is({"subtractItems:", "intersectItems:", "excludeItems:"}))
        return enabled(document_.selection().size() >= 2);
    if (is({"groupItems:", "bringForward:", "sendBackward:", "bringToFront:", "sendToBack:",
            "unionItems:", "flattenItems:", "outlineItems:", "outlineStrokeItems:",
            "flipHorizontal:", "flipVertical:", "toggleLock:", "toggleHidden:", "offsetPath:",
            "zoomToSelection:", "copyStyle:"}))
        return enabled(selected);
    // The copied style is asked of the Document class, not of this document, so a style copied in
    // one window can enable the command in another.
    if (action == QLatin1String("pasteStyle:"))
        return enabled(selected && Document::copiedStyle().has_value());
    if (is({"cut:", "copy:"})) {
        // The clipboard itself is served by the installed hooks.
        if (!clipboardHooks().copy) return enabled(false);
        // While text is edited, the selected item does not count: a bare caret disables both
        // commands although the item is still selected.
        return enabled(canvas_ && canvas_->mode.isText() ? selectedTextRange() : selected);
    }
    if (action == QLatin1String("duplicate:")) return enabled(selected);
    // With nothing selected a board is enough, because deleteCommand() can delete it.
    if (action == QLatin1String("delete:")) return enabled(selected || board);
    if (action == QLatin1String("renameLayer:")) return enabled(selected || board);
    // The check mark depends on which tool the menu item stands for, which is not known here;
    // validateItem() sets it.
    if (action == QLatin1String("pickTool:")) return Validation{true, false, {}};
    // Only the presence of the hook is tested, not what the clipboard holds.
    if (is({"paste:", "pasteInPlace:"})) return enabled(bool(clipboardHooks().paste));
    if (is({"zoomIn:", "zoomOut:", "zoomToFit:", "zoomToMat:", "zoomActual:", "newArtboard:",
            "unlockAll:", "importFile:", "exportSVG:", "exportDXF:", "exportPrintPNG:"}))
        return Validation{};
    return std::nullopt;
}

// Adds to validate() the one answer that needs the menu item itself.
std::optional<Validation> WindowController::validateItem(const QString& action, QObject* item) {
    std::optional<Validation> v = validate(action);
    if (v && action == QLatin1String("pickTool:")) {
        // On for the item that names the canvas's current tool.
        const auto* menuItem = qobject_cast<const QAction*>(item);
        // An item that is no QAction, or carries no text as its data, is left unchecked.
        const QVariant tool = menuItem ? menuItem->data() : QVariant();
        v->checked = tool.typeId() == QMetaType::QString && canvas_ &&
                     tool.toString() == toolRawValue(canvas_->tool());
    }
    return v;
}

// Looks the action up in a table of handlers and runs the match; an unknown action is ignored.
// validate() is not consulted again, so a handler has to cope with an empty selection or a missing
// hook by itself.
void WindowController::perform(const QString& action, QObject* sender) {
    if (!window_) return;
    if (action == QLatin1String("selectAll:")) {
        if (canvas_) canvas_->performEdit(action);
        return;
    }
    Document& doc = document_;
    // Typing, a pen path or point editing is ended before the commands that call this, so that the
    // command works on the finished result.
    const auto leave = [&] {
        if (canvas_) canvas_->leaveModes();
    };
    // The zoom commands pass this middle of the canvas, in its own coordinates, as their fixed
    // point. Dividing by 2.0 keeps halves: a width of 801 gives 400.5.
    const Point centre{canvas_->width() / 2.0, canvas_->height() / 2.0};

    using Handler = std::function<void()>;
    // The table is built anew for each call, because its handlers refer to this call's locals.
    // They must not be kept beyond it.
    const std::unordered_map<std::string, Handler> table = {
        // Window.
        {"performClose:", [&] { window_->close(); }},
        {"performMiniaturize:", [&] { window_->showMinimized(); }},
        {"performZoom:",
         [&] { window_->isMaximized() ? window_->showNormal() : window_->showMaximized(); }},
        {"toggleFullScreen:",
         [&] { window_->isFullScreen() ? window_->showNormal() : window_->showFullScreen(); }},
        {"toggleLayers:", [&] { toggleLayers(); }},
        // View.
        {"zoomIn:", [&] { canvas_->setZoom(canvas_->zoom() * 1.5, centre); }},
        {"zoomOut:", [&] { canvas_->setZoom(canvas_->zoom() / 1.5, centre); }},
        {"zoomToFit:", [&] { canvas_->fitAll(); }},
        {"zoomToSelection:", [&] { canvas_->fitSelection(); }},
        {"zoomToMat:", [&] { canvas_->fitSheet(); }},
        {"zoomActual:", [&] { canvas_->setZoom(canvas_->realScale(), centre); }},
        {"toggleGrid:", [&] { toggleFlag(action); }},
        {"toggleSnap:", [&] { toggleFlag(action); }},
        {"toggleGuides:", [&] { toggleFlag(action); }},
        // Objects.
        {"groupItems:", [&] { leave(), doc.groupSelection(); }},
        {"ungroupItems:", [&] { leave(), doc.ungroupSelection(); }},
        {"unionItems:", [&] { leave(), doc.boolean(BoolOp::union_); }},
        {"subtractItems:", [&] { leave(), doc.boolean(BoolOp::subtract); }},
        {"intersectItems:", [&] { leave(), doc.boolean(BoolOp::intersect); }},
        {"excludeItems:", [&] { leave(), doc.boolean(BoolOp::exclude); }},
        {"flattenItems:", [&] { leave(), doc.flatten(); }},
        {"outlineItems:", [&] { leave(), doc.outline(); }},
        {"outlineStrokeItems:", [&] { leave(), doc.outlineStroke(); }},
        {"bringForward:", [&] { doc.arrange(Document::Arrange::bringForward); }},
        {"sendBackward:", [&] { doc.arrange(Document::Arrange::sendBackward); }},
        {"bringToFront:", [&] { doc.arrange(Document::Arrange::bringToFront); }},
        {"sendToBack:", [&] { doc.arrange(Document::Arrange::sendToBack); }},
        {"flipHorizontal:", [&] { doc.flip(true); }},
        {"flipVertical:", [&] { doc.flip(false); }},
        {"copyStyle:", [&] { doc.copyStyle(); }},
        {"pasteStyle:", [&] { leave(), doc.pasteStyle(); }},
        {"offsetPath:", [&] { offsetPath(); }},
        {"toggleLock:", [&] { toggleLock(); }},
        {"toggleHidden:", [&] { toggleHidden(); }},
        {"unlockAll:",
         [&] {
             // The whole tree is unlocked inside one named change, and the selection is left
             // alone.
             doc.change(QStringLiteral("Unlock All"), [](Drawing& d) { unlockTree(d.items); });
         }},
        // Artboards, names and tools.
        {"renameLayer:", [&] { renameLayer(); }},
        {"newArtboard:", [&] { newArtboard(); }},
        {"pickTool:",
         [&] {
             const auto* item = qobject_cast<const QAction*>(sender);
             const QVariant raw = item ? item->data() : QVariant();
             // A sender without a tool name as its data picks nothing, and neither does a name
             // that toolFromRawValue() does not know.
             if (raw.typeId() != QMetaType::QString) return;
             if (auto tool = toolFromRawValue(raw.toString())) canvas_->setTool(*tool);
         }},
        // Clipboard twins, duplicate and delete.
        {"copy:",
         [&] {
             if (clipboardHooks().copy) clipboardHooks().copy(canvas_);
         }},
        {"cut:",
         [&] {
             // Only what reached the clipboard is removed.
             if (!clipboardHooks().copy || !clipboardHooks().copy(canvas_)) return;
             // The canvas stays in its mode here: leaving it first would lose the range of
             // characters that was just copied. Deleting the item instead would take the whole
             // text with it.
             if (canvas_->mode.isText()) {
                 if (clipboardHooks().removeSelectedText)
                     clipboardHooks().removeSelectedText(canvas_);
             } else {
                 doc.deleteSelection();
             }
         }},
        {"paste:",
         [&] {
             if (clipboardHooks().paste) clipboardHooks().paste(canvas_, false);
         }},
        {"pasteInPlace:",
         [&] {
             if (clipboardHooks().paste) clipboardHooks().paste(canvas_, true);
         }},
        {"duplicate:",
         [&] {
             leave(), doc.duplicateSelection(Point{10, 10});
         }},
        {"delete:", [&] { deleteCommand(); }},
        // Files.
        {"importFile:", [&] { importFiles(); }},
        {"exportSVG:", [&] { exportAs(QStringLiteral("svg")); }},
        {"exportDXF:", [&] { exportAs(QStringLiteral("dxf")); }},
        {"exportPrintPNG:", [&] { exportAs(QStringLiteral("png")); }},
    };
    // Closing the window can destroy this controller while the handler runs, so no member may be
    // used after this call.
    if (auto it = table.find(action.toStdString()); it != table.end()) it->second();
}

// Flips one of the drawing's own settings as a named change. The menu commands and the grid and
// snap buttons both come through here, so they share the undo name and the status text.
void WindowController::toggleFlag(const QString& action) {
    struct Row {
        const char* action;
        bool Drawing::*flag;
        const char* undoName;
        const char* on;
        const char* off;
    };
    // Each row ties an action to the flag it flips. A row without texts, like the one for the
    // guides, changes its flag silently.
    static const Row rows[] = {
        {"toggleGrid:", &Drawing::showGrid, "Show Grid", "Grid shown", "Grid hidden"},
        {"toggleSnap:", &Drawing::snapToGrid, "Snap to Grid", "Snapping to the grid",
         "Snap to grid off"},
        {"toggleGuides:", &Drawing::smartGuides, "Smart Guides", nullptr, nullptr},
    };
    for (const Row& row : rows) {
        if (action != QLatin1String(row.action)) continue;
        document_.change(QString::fromUtf8(row.undoName),
                         [&](Drawing& d) { d.*row.flag = !(d.*row.flag); });
        // Read after the change, so the text tells the new state: a hidden grid is flipped to
        // shown and reports "Grid shown".
        if (row.on) showStatus(QString::fromUtf8(document_.drawing.*row.flag ? row.on : row.off));
        return;
    }
}

void WindowController::toggleLock() {
    // Only locking clears the selection; items that were just unlocked stay selected, ready to be
    // edited.
    if (toggleItemFlag(&Item::locked, QStringLiteral("Lock"), QStringLiteral("Unlock")))
        document_.setSelection({});
}

void WindowController::toggleHidden() {
    // The result is not used: hidden items stay selected, so the same command can show them again.
    toggleItemFlag(&Item::hidden, QStringLiteral("Hide"), QStringLiteral("Show"));
}

bool WindowController::toggleItemFlag(bool Item::*flag, const QString& setName,
                                      const QString& clearName) {
    // A mixed selection is made uniform towards the flag set; only a
    // selection whose found items all have it is released. Ids that name
    // no item take no part.
    const QList<Item> found = foundSelection(document_);
    // With one locked and one unlocked item this is true and both end up locked; a second run
    // finds none unlocked and releases both. If no item is found it is false.
    const bool set =
        std::any_of(found.begin(), found.end(), [&](const Item& i) { return !(i.*flag); });
    // A copy, so the loop below does not depend on the selection staying as it is during the
    // change.
    const QList<Uuid> ids = document_.selection();
    document_.change(set ? setName : clearName, [&](Drawing& d) {
        for (const Uuid& id : ids)
            d.update(id, [&](Item& item) { item.*flag = set; });
    });
    return set;
}

// Decides what "delete" means, from the board through characters and points to whole items. The
// order matters: each case returns, so that one command never deletes two kinds of things.
void WindowController::deleteCommand() {
    if (document_.selectedBoard() && document_.selection().isEmpty()) {
        document_.deleteBoard();
        return;
    }
    // Characters and points belong to the canvas's own editing: with the
    // canvas in either mode the item itself is never deleted from here.
    if (canvas_->mode.isText()) {
        // Without a hook nothing is deleted; falling through would remove the whole item.
        if (clipboardHooks().removeSelectedText) clipboardHooks().removeSelectedText(canvas_);
        return;
    }
    if (canvas_->mode.isPoints()) {
        if (clipboardHooks().deleteSelectedNodes) clipboardHooks().deleteSelectedNodes(canvas_);
        return;
    }
    document_.deleteSelection();
}

void WindowController::offsetPath() {
    if (document_.selection().isEmpty()) {
        // The command can arrive with nothing selected, as perform() does not validate, so it is
        // refused with a reason.
        Feedback::shared().refuse(QStringLiteral("Offset Path: nothing is selected."), &document_);
        return;
    }
    const Unit unit = document_.drawing.unit;
    const QString message = QStringLiteral("Offset path");
    const QString informative = QStringLiteral("Distance in ") + unitRawValue(unit) +
                                QStringLiteral(". Use a negative number to shrink.");
    // The suggestion has to suit the unit the text is parsed in: 3 for millimetres, 0.125 for any
    // other.
    const QString initial = unit == Unit::mm ? QStringLiteral("3") : QStringLiteral("0.125");
    // An installed question takes the dialog's place and gets the same texts, so both give the
    // same kind of answer.
    const std::optional<OffsetAnswer> answer =
        offsetQuestion() ? offsetQuestion()(message, informative, initial)
                         : askOffset(window_, message, informative, initial);
    if (!answer) return;
    // Parsed in the unit named in the question. Cancelling and a text that cannot be read both end
    // here with the document untouched.
    const std::optional<double> distance = unitParse(answer->distance, unit);
    if (!distance) return;
    document_.offsetSelection(*distance, answer->round);
}

void WindowController::renameLayer() {
    if (document_.board()) {
        // Without an inspector there is no name field to focus, and the request goes on to the
        // notification below.
        if (inspectorFocusBoardName()) return;
    }
    // The document's address is sent along as the origin, so that observers can tell which
    // document is meant when several are open.
    NotificationCenter::shared().post(Notifications::renameLayer,
                                      static_cast<const void*>(&document_));
}

void WindowController::newArtboard() {
    // Editing is ended before the board is added, so that the two do not mix.
    canvas_->leaveModes();
    document_.addBoard();
    // Asked again after the board was added; the view is fitted to its rectangle only if there is
    // one.
    if (const Board* board = document_.board()) canvas_->zoomToFit(board->rect);
}

} // namespace kestrova
