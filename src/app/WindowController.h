#pragma once
// The window of one document: the layers panel, the canvas with its
// floating tool palette, zoom, grid and snap buttons and the status line,
// and the inspector, side by side; its frame, title and edited marker, its
// menu bar; and the commands that belong to the window and the document
// (view, object, artboard, tool, clipboard twins, import and export; close,
// minimise, zoom, full screen; save, save as, revert, undo, redo).
//
// Commands arrive as action identifiers through the command router; the
// controller validates them (enabled, check mark, switched title) and
// performs them by calling one document command or one canvas operation.
//
// The document owns its window controller; the controller holds the
// document without owning it and owns its window with every view in it.

#include "app/CommandRouter.h"
#include "app/StatusLine.h"
#include "platform/DocumentBase.h"
#include "platform/NotificationCenter.h"

#include <QPointer>
#include <QRect>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QMainWindow>

class QLabel;
class QMenu;
class QSplitter;

namespace kestrova {

class AppDelegate;
class CanvasView;
class Inspector;
class Document;
class DocumentController;
class IconButton;
struct Item;
class LayersPanel;
class TextButton;
class ToolPalette;
struct Rect;

class WindowController : public WindowControllerBase, public Responder {
public:
    enum class SaveAnswer { save, dontSave, cancel };
    // Asked before an edited untitled document's window closes; injectable
    // so tests answer instead of a dialog.
    using SaveQuestion = std::function<SaveAnswer(const QString& displayName)>;
    static void setSaveQuestion(SaveQuestion question);

    // The Offset Path question: the distance text and the round-corners
    // choice, or none when cancelled. Injectable for tests.
    struct OffsetAnswer {
        QString distance;
        bool round = true;
    };
    using OffsetQuestion = std::function<std::optional<OffsetAnswer>(
        const QString& message, const QString& informative, const QString& initial)>;
    static void setOffsetQuestion(OffsetQuestion question);

    // The clipboard's part of cut, copy, paste and of deleting inside the
    // canvas's editing modes, served by the canvas's editing handlers once
    // installed; without them cut, copy and paste stay disabled and delete
    // leaves text and points alone.
    struct ClipboardHooks {
        // Copies the selected characters or items; false when nothing was
        // copied.
        std::function<bool(CanvasView*)> copy;
        std::function<void(CanvasView*, bool inPlace)> paste;
        std::function<void(CanvasView*)> removeSelectedText;
        std::function<void(CanvasView*)> deleteSelectedNodes;
    };
    static void setClipboardHooks(ClipboardHooks hooks);

    WindowController(Document& document, DocumentController& controller, AppDelegate* delegate);
    ~WindowController() override;

    QMainWindow* window() const { return window_; }
    Document& document() const { return document_; }

    CanvasView* canvas() const { return canvas_; }
    LayersPanel* layers() const { return layers_; }
    Inspector* inspector() const { return inspector_; }
    QSplitter* split() const { return split_; }
    QWidget* centre() const { return centre_; }
    ToolPalette* palette() const { return palette_; }
    TextButton* zoomButton() const { return zoomButton_; }
    IconButton* gridButton() const { return gridButton_; }
    IconButton* snapButton() const { return snapButton_; }
    QLabel* statusLabel() const { return status_; }
    const QTimer& statusTimer() const { return statusTimer_; }
    bool didFit() const { return didFit_; }

    void showWindow() override;
    void documentStateChanged() override;
    // The edited marker, also for an open gesture that changed the drawing.
    void refreshEditedMarker();

    std::optional<Validation> validate(const QString& action) override;
    // As validate(), with the menu item for the answers that depend on it
    // (the tool item's check mark).
    std::optional<Validation> validateItem(const QString& action, QObject* item) override;
    void perform(const QString& action, QObject* sender) override;
    Responder* nextResponder() const override { return documentResponder_.get(); }

    // Saves the document, asking for a path when it has none. False when
    // the user cancelled or the write failed.
    bool save(bool askForPath);
    // Whether the window may close now (asks about an edited untitled
    // document; saves it when the user says so).
    bool mayClose();
    // Closing asks about unsaved work first (an edited untitled document).
    bool asksBeforeClosing() const;

    // Grid and snap buttons follow the drawing.
    void refreshToggles();
    // Hides a shown layers panel or shows a hidden one at its last width.
    void toggleLayers();
    bool layersShown() const;
    // Fits the view once, the first time the shown window's canvas is laid
    // out and wider than 100.
    void fitOnce();
    // A window frame moved into the screen's available area, shrunk to it
    // where it is larger.
    static QRect frameOnScreen(QRect frame, QRect available);
    // The frame moved down and right in steps until its top-left corner is
    // none of `taken`, as new windows cascade; a step that would leave the
    // available area shrinks the frame down to `minimum`, then starts again
    // at the area's top-left corner.
    static QRect cascaded(QRect frame, const QList<QPoint>& taken, QRect available, QSize minimum);

    // Shows a text in the status line; it clears itself after
    // statusDelay. The empty text clears the line at once.
    void showStatus(const QString& text);
    std::chrono::milliseconds statusDelay{6000};

    // The zoom read-out for a zoom relative to real size ("100%").
    static QString zoomTitle(double relativeZoom);
    // The zoom button's fixed width: its widest title fits.
    int zoomButtonWidth() const;
    // The zoom menu that the zoom button opens (owned by the caller).
    QMenu* zoomMenu();
    // The item menu of the canvas and the layers list (owned by the
    // caller). Its entries travel the command chain from `origin` (the
    // right-clicked view; the focus when null) and are validated before the
    // menu opens.
    static QMenu* contextMenu(QWidget* origin = nullptr);

    // What the exports write: the selected artboard's items with its
    // rectangle, else the selected items in drawing order, else every
    // top-level item.
    std::pair<QList<Item>, std::optional<Rect>> exportItems() const;

private:
    class DocumentResponder;
    class WindowFilter;

    void build();
    // Keeps the window's frame within its screen's available area.
    void keepOnScreen();
    void cascadeFromOpenWindows();
    void installCallbacks();
    void layoutCentre();
    QSize paletteSize() const;
    void toggleFlag(const QString& action);
    bool selectedTextRange() const;
    bool inspectorFocusBoardName();
    void toggleLock();
    // Sets the flag on every selected item unless all found ones have it,
    // then clears it; true when it was set.
    bool toggleItemFlag(bool Item::*flag, const QString& setName, const QString& clearName);
    void toggleHidden();
    void deleteCommand();
    void offsetPath();
    void renameLayer();
    void newArtboard();
    void importFiles();
    void exportAs(const QString& ext);
    // Asks where to save and writes the bytes; `message` is the save panel's
    // hint, `warning` (when not empty) names texts drawn with a stand-in
    // font, in the hint and in the status line.
    void saveExport(const QByteArray& bytes, const QString& ext, const QString& message,
                    const QString& warning);

    Document& document_;
    DocumentController& controller_;
    QPointer<QMainWindow> window_;
    std::unique_ptr<Responder> documentResponder_;
    bool closing_ = false;
    QObject* filter_ = nullptr;

    CanvasView* canvas_ = nullptr;
    Inspector* inspector_ = nullptr;
    LayersPanel* layers_ = nullptr;
    QSplitter* split_ = nullptr;
    QWidget* centre_ = nullptr;
    double layersWidth_ = 240;
    ToolPalette* palette_ = nullptr;
    TextButton* zoomButton_ = nullptr;
    IconButton* gridButton_ = nullptr;
    IconButton* snapButton_ = nullptr;
    QWidget* toggleStack_ = nullptr;
    StatusLine* status_ = nullptr;
    QTimer statusTimer_;
    bool didFit_ = false;
    bool framed_ = false;
    ObserverToken drawingObserver_;
    std::vector<ObserverToken> statusObservers_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace kestrova
