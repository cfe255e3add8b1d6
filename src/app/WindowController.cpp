#include "app/WindowController.h"

#include "inspector/Inspector.h"

#include "app/AppDelegate.h"
#include "app/FileDialogs.h"
#include "app/MenuBar.h"
#include "app/StatusLine.h"
#include "app/ToolPalette.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "platform/DocumentController.h"
#include "platform/Feedback.h"
#include "ui/Buttons.h"
#include "ui/LayersPanel.h"
#include "ui/Theme.h"
#include "ui/ViewUtilities.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

WindowController::SaveQuestion& saveQuestion() {
    static WindowController::SaveQuestion question;
    return question;
}

WindowController::SaveAnswer askWithDialog(QWidget* parent, const QString& name) {
    QMessageBox box(
        QMessageBox::Warning, QStringLiteral("Kestrova"),
        QStringLiteral("Do you want to save the changes made to the document “%1”?").arg(name),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setInformativeText(QStringLiteral("Your changes will be lost if you don’t save them."));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("Don’t Save"));
    switch (box.exec()) {
    case QMessageBox::Save:
        return WindowController::SaveAnswer::save;
    case QMessageBox::Discard:
        return WindowController::SaveAnswer::dontSave;
    default:
        return WindowController::SaveAnswer::cancel;
    }
}

const QString frameKey = QStringLiteral("KestrovaWindow");

} // namespace

// Save, Save As, Revert, Undo and Redo: the document's own commands, asked
// after the window's.
class WindowController::DocumentResponder final : public Responder {
public:
    explicit DocumentResponder(WindowController& owner) : owner_(owner) {}

    std::optional<Validation> validate(const QString& action) override {
        Document& doc = owner_.document_;
        UndoManager* undo = doc.undoManager();
        if (action == QLatin1String("saveDocument:") || action == QLatin1String("saveDocumentAs:"))
            return Validation{};
        // Also after autosaves have written the edits into the file.
        if (action == QLatin1String("revertDocumentToSaved:"))
            return Validation{
                !doc.filePath().isEmpty() &&
                    (owner_.controller_.isEdited(doc) || owner_.controller_.hasSavedVersion(doc)),
                {},
                {}};
        if (action == QLatin1String("undo:")) {
            const bool can = undo && undo->canUndo();
            const QString name = can ? undo->undoActionName() : QString();
            return Validation{
                can, {}, name.isEmpty() ? QStringLiteral("Undo") : QStringLiteral("Undo ") + name};
        }
        if (action == QLatin1String("redo:")) {
            const bool can = undo && undo->canRedo();
            const QString name = can ? undo->redoActionName() : QString();
            return Validation{
                can, {}, name.isEmpty() ? QStringLiteral("Redo") : QStringLiteral("Redo ") + name};
        }
        return std::nullopt;
    }

    void perform(const QString& action, QObject*) override {
        Document& doc = owner_.document_;
        // Text being typed, a pen path or point editing end first, so that
        // what they changed is saved or reverted as one step.
        if (action == QLatin1String("saveDocument:") ||
            action == QLatin1String("saveDocumentAs:") ||
            action == QLatin1String("revertDocumentToSaved:"))
            owner_.canvas_->leaveModes();
        if (action == QLatin1String("saveDocument:")) {
            owner_.save(false);
        } else if (action == QLatin1String("saveDocumentAs:")) {
            owner_.save(true);
        } else if (action == QLatin1String("revertDocumentToSaved:")) {
            // Revert throws away edits that Undo cannot bring back: asked
            // first.
            const std::weak_ptr<int> alive = owner_.alive_;
            const int answer = Feedback::shared().ask(
                QStringLiteral("Revert to the saved version of \u201C%1\u201D?")
                    .arg(doc.displayName()),
                QStringLiteral("Every change made since you last saved it will be lost, also "
                               "those already autosaved into the file. You cannot undo this."),
                {QStringLiteral("Revert"), QStringLiteral("Cancel")});
            if (answer == 0 && !alive.expired()) owner_.controller_.revertDocument(doc);
        } else if (action == QLatin1String("undo:")) {
            doc.undoManager()->undo();
        } else if (action == QLatin1String("redo:")) {
            doc.undoManager()->redo();
        }
    }

private:
    WindowController& owner_;
};

// The window's close becomes the document's close; a resize of the canvas
// or the window's activation runs the first fit, and so does the canvas's
// first paint (the first moment it is on screen at its laid-out size);
// every move and resize of the window saves its frame.
class WindowController::WindowFilter final : public QObject {
public:
    explicit WindowFilter(WindowController& owner) : owner_(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == owner_.canvas_) {
            if (event->type() == QEvent::Resize || event->type() == QEvent::Paint) owner_.fitOnce();
            return false;
        }
        if (watched != owner_.window_) return false;
        if (event->type() == QEvent::WindowActivate && !owner_.framed_) {
            // Now framed by the window manager, if there is one: the title
            // bar must fit as well.
            owner_.framed_ = true;
            owner_.keepOnScreen();
        }
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) saveFrame();
        if (event->type() == QEvent::WindowActivate) {
            // Another program may have changed the file meanwhile: looked at
            // once the activation is over (the question it may ask is a
            // modal window of its own).
            const std::weak_ptr<int> alive = owner_.alive_;
            WindowController* owner = &owner_;
            QTimer::singleShot(0, owner_.window_, [alive, owner] {
                if (!alive.expired()) owner->controller_.checkFile(owner->document_);
            });
        }
        if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Resize) {
            owner_.fitOnce();
            return false;
        }
        if (event->type() != QEvent::Close) return false;
        auto* close = static_cast<QCloseEvent*>(event);
        if (owner_.closing_) return false;
        // Typing, a pen path or point editing become their undo step first,
        // so the edited state below knows of them.
        owner_.canvas_->leaveModes();
        if (!owner_.mayClose()) {
            close->ignore();
            return true;
        }
        owner_.closing_ = true;
        saveFrame();
        // Closing the document destroys this controller; the window itself
        // is only scheduled for deletion, so its close goes on normally.
        // Edits that cannot be written keep the document, and so the
        // window, open (and stop a quit).
        DocumentController& controller = owner_.controller_;
        Document& doc = owner_.document_;
        if (!controller.closeDocument(doc)) {
            owner_.closing_ = false;
            close->ignore();
            return true;
        }
        return false;
    }

private:
    void saveFrame() {
        QMainWindow* window = owner_.window_;
        if (window && window->isVisible()) QSettings().setValue(frameKey, window->saveGeometry());
    }

    WindowController& owner_;
};

namespace {

// The centre area lays out its floating children itself: the canvas fills
// it and the palette, buttons and status line sit over its bottom edge.
class CentreView final : public QWidget {
public:
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent*) override {
        if (onResize) onResize();
    }
};

// The panes' dividers: hairlines of the appearance, not the style's
// handles (bright lines in the dark appearance).
class HairlineHandle final : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    // A thin handle is wider than it looks, for grabbing: its line is its
    // contents rectangle.
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(contentsRect(), Theme::hairline().resolve());
    }
};

class PaneSplitter final : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override { return new HairlineHandle(orientation(), this); }
};

} // namespace

void WindowController::setSaveQuestion(SaveQuestion question) {
    saveQuestion() = std::move(question);
}

WindowController::WindowController(Document& document, DocumentController& controller,
                                   AppDelegate* delegate)
    : document_(document), controller_(controller),
      documentResponder_(std::make_unique<DocumentResponder>(*this)) {
    canvas_ = new CanvasView(&document_);
    palette_ = new ToolPalette;
    zoomButton_ = new TextButton(QStringLiteral("100%"));
    status_ = new StatusLine;
    statusTimer_.setSingleShot(true);
    QObject::connect(&statusTimer_, &QTimer::timeout, [this, label = QPointer<QLabel>(status_)] {
        if (!label) return;
        label->clear();
        layoutCentre();
    });

    window_ = new QMainWindow;
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->resize(1280, 820);
    // The minimum, where the screen has room for it.
    QSize minimum(900, 560);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        minimum = minimum.boundedTo(screen->availableGeometry().size());
    window_->setMinimumSize(minimum);
    MenuBar::Hooks hooks;
    if (delegate) {
        hooks.checkForUpdates = [delegate] { delegate->checkForUpdates(); };
        hooks.openRecentNeedsUpdate = [delegate](QMenu* menu) { delegate->menuNeedsUpdate(menu); };
    }
    window_->setMenuBar(MenuBar::build(window_, hooks));
    build();
    filter_ = new WindowFilter(*this);
    window_->installEventFilter(filter_);
    canvas_->installEventFilter(filter_);
    CommandRouter::shared().setWindowResponder(window_, this);
    documentStateChanged();

    // Centred by default; a frame saved by an earlier run replaces it.
    // Either is kept within the screen.
    keepOnScreen();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window_->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
    window_->restoreGeometry(QSettings().value(frameKey).toByteArray());
    keepOnScreen();
    cascadeFromOpenWindows();
}

QRect WindowController::cascaded(QRect frame, const QList<QPoint>& taken, QRect available,
                                 QSize minimum) {
    constexpr int step = 26;
    for (int tries = 0; tries < 64 && taken.contains(frame.topLeft()); ++tries) {
        QRect next = frame.translated(step, step);
        if (available.isValid() && !available.contains(next)) {
            next.setRight(std::min(next.right(), available.right()));
            next.setBottom(std::min(next.bottom(), available.bottom()));
            if (next.width() < minimum.width() || next.height() < minimum.height() ||
                !available.contains(next.topLeft()))
                next = QRect(available.topLeft(), frame.size().boundedTo(available.size()));
        }
        if (next == frame) break;
        frame = next;
    }
    return frame;
}

void WindowController::cascadeFromOpenWindows() {
    // Each new window steps away from the open ones instead of hiding them
    // exactly.
    QList<QPoint> taken;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != window_ && w->isVisible() && CommandRouter::shared().windowResponder(w))
            taken.append(w->pos());
    if (taken.isEmpty()) return;
    QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    const QRect frame = window_->frameGeometry(), inner = window_->geometry();
    const QRect placed = cascaded(QRect(window_->pos(), frame.size()), taken,
                                  screen ? screen->availableGeometry() : QRect(),
                                  window_->minimumSize() + (frame.size() - inner.size()));
    if (placed.size() != frame.size())
        window_->resize(placed.size() - (frame.size() - inner.size()));
    window_->move(placed.topLeft());
}

QRect WindowController::frameOnScreen(QRect frame, QRect available) {
    if (!available.isValid()) return frame;
    frame.setSize(frame.size().boundedTo(available.size()));
    frame.moveLeft(
        std::clamp(frame.left(), available.left(), available.right() + 1 - frame.width()));
    frame.moveTop(
        std::clamp(frame.top(), available.top(), available.bottom() + 1 - frame.height()));
    return frame;
}

void WindowController::keepOnScreen() {
    QScreen* screen = window_->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // The frame's margins are known once a window manager has framed the
    // window; before that the frame is the window itself.
    const QRect frame = window_->frameGeometry(), inner = window_->geometry();
    const QRect placed = frameOnScreen(frame, screen->availableGeometry());
    if (placed == frame) return;
    window_->resize(placed.size() - (frame.size() - inner.size()));
    window_->move(placed.topLeft());
}

void WindowController::build() {
    inspector_ = new Inspector(&document_, canvas_);
    // The panel's export buttons send their actions up the window's chain.
    inspector_->sendAction = [this](const QString& action) {
        if (window_) CommandRouter::shared().tryToPerform(action, inspector_, window_);
    };
    layers_ = new LayersPanel(&document_);

    auto* centre = new CentreView;
    centre_ = centre;
    canvas_->setParent(centre);
    pin(canvas_, centre);
    palette_->setParent(centre);
    zoomButton_->setParent(centre);
    zoomButton_->setFixedWidth(zoomButtonWidth());

    const std::weak_ptr<int> alive = alive_;
    zoomButton_->onClick = [this, alive] {
        if (alive.expired()) return;
        QMenu* menu = zoomMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(zoomButton_->mapToGlobal(QPoint(0, zoomButton_->height() + 4)));
    };
    gridButton_ =
        new IconButton(Icon::grid, 28, 18, QStringLiteral("Show grid  Ctrl+'"), [this, alive] {
            if (!alive.expired()) toggleFlag(QStringLiteral("toggleGrid:"));
        });
    snapButton_ = new IconButton(Icon::snap, 28, 18, QStringLiteral("Snap to grid  Shift+Ctrl+'"),
                                 [this, alive] {
                                     if (!alive.expired())
                                         toggleFlag(QStringLiteral("toggleSnap:"));
                                 });
    toggleStack_ = new QWidget(centre);
    auto* row = new QHBoxLayout(toggleStack_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(gridButton_, 0, Qt::AlignVCenter);
    row->addWidget(snapButton_, 0, Qt::AlignVCenter);

    drawingObserver_ =
        ObserverToken(Notifications::drawingChanged, &document_, [this](const Notification&) {
            refreshToggles();
            refreshEditedMarker();
        });
    refreshToggles();

    status_->setFont(Theme::font());
    status_->setParent(centre);
    centre->onResize = [this] { layoutCentre(); };
    // Room for the palette beside the zoom, grid and snap buttons; the
    // splitter narrows the layers panel before the centre goes below it.
    centre->setMinimumWidth(paletteSize().width() + 12 + toggleStack_->sizeHint().width() + 6 +
                            zoomButton_->width() + 12);
    // Fitted drawings and their labels stay clear of the palette.
    canvas_->setCoveredBottom(16 + paletteSize().height());

    split_ = new PaneSplitter(Qt::Horizontal);
    split_->setHandleWidth(1);
    split_->setChildrenCollapsible(false);
    split_->addWidget(layers_);
    split_->addWidget(centre);
    split_->addWidget(inspector_);
    layers_->setMinimumWidth(180);
    layers_->setMaximumWidth(400);
    inspector_->setFixedWidth(240);
    split_->setStretchFactor(0, 0);
    split_->setStretchFactor(1, 1);
    split_->setStretchFactor(2, 0);
    window_->setCentralWidget(split_);
    split_->setSizes({240, 1280 - 480, 240});

    installCallbacks();
    palette_->select(Tool::select);
    canvas_->setFocus(Qt::OtherFocusReason);
    layoutCentre();
}

void WindowController::installCallbacks() {
    const std::weak_ptr<int> alive = alive_;
    canvas_->onToolChange = [this, alive](Tool tool) {
        if (!alive.expired()) palette_->select(tool);
    };
    canvas_->onZoomChange = [this, alive](double zoom) {
        if (!alive.expired()) zoomButton_->setTitle(zoomTitle(zoom));
    };
    canvas_->onStatus = [this, alive](const QString& text) {
        if (!alive.expired()) showStatus(text);
    };
    // The reasons of refused commands of the document and of its history.
    for (const void* origin :
         {static_cast<const void*>(&document_), static_cast<const void*>(document_.undoManager())})
        if (origin)
            statusObservers_.emplace_back(
                Notifications::statusMessage, origin,
                [this](const Notification& n) { showStatus(n.value.toString()); });
    palette_->onPick = [this, alive](Tool tool) {
        if (alive.expired()) return;
        canvas_->setTool(tool);
        canvas_->setFocus(Qt::OtherFocusReason);
    };
    QPointer<QWidget> list = layers_->outline();
    layers_->contextMenu = [list] { return contextMenu(list); };
    // The canvas shows the same menu; its items travel the chain from it.
    QPointer<CanvasView> canvas = canvas_;
    canvas_->contextMenuProvider = [canvas] { return contextMenu(canvas); };
    layers_->onAction = [list](const QString& action) {
        CommandRouter::shared().tryToPerform(action, nullptr, list);
    };
}

QSize WindowController::paletteSize() const {
    return palette_->sizeHint().isValid() ? palette_->sizeHint() : palette_->size();
}

void WindowController::layoutCentre() {
    if (!centre_) return;
    const int w = centre_->width(), h = centre_->height();
    const int zh = zoomButton_->sizeHint().height();
    const int zw = zoomButton_->width();
    zoomButton_->setGeometry(w - 12 - zw, h - 12 - zh, zw, zh);
    zoomButton_->raise();
    const QSize ss = toggleStack_->sizeHint();
    toggleStack_->setGeometry(zoomButton_->x() - 6 - ss.width(),
                              zoomButton_->y() + (zh - ss.height()) / 2, ss.width(), ss.height());
    toggleStack_->raise();
    // Centred, unless that brings it within 12 of the grid and snap buttons:
    // then it moves left.
    const QSize ps = paletteSize();
    const int px = std::max(0, std::min((w - ps.width()) / 2, toggleStack_->x() - 12 - ps.width()));
    palette_->setGeometry(px, h - 16 - ps.height(), ps.width(), ps.height());
    palette_->raise();
    // It ends 12 before the palette; where that leaves it too little room
    // (narrow windows), it spans the centre above the palette instead.
    const int beside = palette_->x() - 12 - 12;
    if (beside >= StatusLine::minimumRoom)
        status_->place(12, h - 14, beside);
    else
        status_->place(12, palette_->y() - 8, w - 24);
    status_->raise();
}

WindowController::~WindowController() {
    alive_.reset();
    // The window outlives this controller until its deferred deletion.
    delete filter_;
    drawingObserver_.reset();
    statusObservers_.clear();
    statusTimer_.stop();
    if (layers_) layers_->detachDocument();
    if (window_) {
        CommandRouter::shared().setWindowResponder(window_, nullptr);
        if (!closing_) window_->hide();
        window_->deleteLater();
    }
}

void WindowController::showWindow() {
    if (!window_) return;
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void WindowController::refreshEditedMarker() {
    if (!window_) return;
    // While a gesture goes on, the comparison with its start runs only
    // until the marker shows.
    if (document_.isGestureOpen() && window_->isWindowModified()) return;
    window_->setWindowModified(controller_.isEdited(document_));
}

void WindowController::documentStateChanged() {
    if (!window_) return;
    window_->setWindowTitle(document_.displayName() + QStringLiteral("[*] — Kestrova"));
    window_->setWindowModified(controller_.isEdited(document_));
    window_->setWindowFilePath(document_.filePath());
}

bool WindowController::inspectorFocusBoardName() {
    if (!inspector_) return false;
    inspector_->focusBoardName();
    return true;
}

void WindowController::refreshToggles() {
    if (!gridButton_) return;
    gridButton_->setOn(document_.drawing.showGrid);
    snapButton_->setOn(document_.drawing.snapToGrid);
    gridButton_->update();
    snapButton_->update();
}

bool WindowController::layersShown() const {
    return layers_ && !layers_->isHidden();
}

void WindowController::toggleLayers() {
    if (!layers_) return;
    if (layersShown()) {
        layersWidth_ = layers_->width();
        // The window's own focus, also while another window is active: a
        // hidden list must not get the keys back when the window does.
        QWidget* focus = window_ ? window_->focusWidget() : nullptr;
        if (focus && (focus == layers_ || layers_->isAncestorOf(focus)))
            canvas_->setFocus(Qt::OtherFocusReason);
        layers_->hide();
    } else {
        layers_->show();
        QList<int> sizes = split_->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        const int width = int(std::lround(layersWidth_));
        split_->setSizes({width, std::max(0, total - width), sizes.value(2)});
    }
}

void WindowController::fitOnce() {
    if (didFit_ || !canvas_ || !window_) return;
    // Sizes are provisional until the window is on screen and laid out: a
    // widget that was never shown keeps Qt's default size, and the layouts
    // of a window place their children when it is shown.
    const QWindow* handle = window_->windowHandle();
    if (!window_->isVisible() || !handle || !handle->isExposed() || !canvas_->isVisible()) return;
    if (canvas_->size() != centre_->size() || canvas_->width() <= 100) return;
    didFit_ = true;
    if (!document_.drawing.items.isEmpty())
        canvas_->fitAll();
    else
        canvas_->fitSheet();
    canvas_->setFocus(Qt::OtherFocusReason);
}

void WindowController::showStatus(const QString& text) {
    if (!status_) return;
    status_->setText(text);
    // Its height follows the text (one or two lines).
    layoutCentre();
    statusTimer_.stop();
    if (text.isEmpty()) return;
    statusTimer_.start(statusDelay);
}

QString WindowController::zoomTitle(double relativeZoom) {
    return QString::number(std::lround(relativeZoom * 100)) + QLatin1Char('%');
}

int WindowController::zoomButtonWidth() const {
    // Wide enough for the longest title the canvas can show, so that the
    // percentage is never cut and the button keeps its width while zooming.
    const double realScale = canvas_ ? canvas_->realScale() : 1.0;
    TextButton widest(zoomTitle(CanvasView::maxZoom / std::min(realScale, 1.0)));
    widest.setFont(zoomButton_->font());
    return std::max(58, widest.sizeHint().width());
}

namespace {

QAction* addCommand(QMenu* menu, const QString& title, const QString& action, QWidget* origin,
                    QKeySequence keys = {}) {
    QAction* a = menu->addAction(title);
    a->setProperty(MenuBar::actionProperty, action);
    a->setProperty("kestrovaTitle", title);
    if (!keys.isEmpty()) {
        // Shown only: the shortcuts themselves belong to the menu bar.
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetShortcut);
    }
    QPointer<QWidget> from = origin;
    QObject::connect(a, &QAction::triggered, a, [a, from, action] {
        CommandRouter::shared().tryToPerform(action, a, from ? from.data() : nullptr);
    });
    return a;
}

void validateBeforeShowing(QMenu* menu, QWidget* origin) {
    QPointer<QWidget> from = origin;
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, from] {
        QWidget* window = from ? from->window() : QApplication::activeWindow();
        MenuBar::validate(menu, window);
    });
}

} // namespace

QMenu* WindowController::zoomMenu() {
    auto* menu = new QMenu;
    addCommand(menu, QStringLiteral("Zoom in"), QStringLiteral("zoomIn:"), canvas_,
               QKeySequence(Qt::CTRL | Qt::Key_Plus));
    addCommand(menu, QStringLiteral("Zoom out"), QStringLiteral("zoomOut:"), canvas_,
               QKeySequence(Qt::CTRL | Qt::Key_Minus));
    menu->addSeparator();
    addCommand(menu, QStringLiteral("Zoom to fit"), QStringLiteral("zoomToFit:"), canvas_,
               QKeySequence(Qt::SHIFT | Qt::Key_1));
    addCommand(menu, QStringLiteral("Zoom to selection"), QStringLiteral("zoomToSelection:"),
               canvas_, QKeySequence(Qt::SHIFT | Qt::Key_2));
    addCommand(menu, QStringLiteral("Zoom to artboards"), QStringLiteral("zoomToMat:"), canvas_,
               QKeySequence(Qt::SHIFT | Qt::Key_3));
    addCommand(menu, QStringLiteral("Real size (100%)"), QStringLiteral("zoomActual:"), canvas_,
               QKeySequence(Qt::SHIFT | Qt::Key_0));
    validateBeforeShowing(menu, canvas_);
    return menu;
}

QMenu* WindowController::contextMenu(QWidget* origin) {
    auto* menu = new QMenu;
    const auto item = [&](const char* title, const char* action) {
        addCommand(menu, QString::fromUtf8(title), QString::fromUtf8(action), origin);
    };
    item("Cut", "cut:");
    item("Copy", "copy:");
    item("Paste", "paste:");
    item("Duplicate", "duplicate:");
    item("Copy Style", "copyStyle:");
    item("Paste Style", "pasteStyle:");
    item("Delete", "delete:");
    menu->addSeparator();
    item("Rename", "renameLayer:");
    item("Group", "groupItems:");
    item("Ungroup", "ungroupItems:");
    menu->addSeparator();
    item("Bring to Front", "bringToFront:");
    item("Send to Back", "sendToBack:");
    menu->addSeparator();
    item("Create Outlines", "outlineItems:");
    item("Flatten", "flattenItems:");
    item("Show/Hide", "toggleHidden:");
    item("Lock/Unlock", "toggleLock:");
    validateBeforeShowing(menu, origin);
    return menu;
}

bool WindowController::save(bool askForPath) {
    if (!askForPath && !document_.filePath().isEmpty()) return controller_.saveDocument(document_);
    FileDialogs::SaveRequest request;
    request.title = askForPath ? QStringLiteral("Save As") : QStringLiteral("Save");
    request.directory = document_.filePath().isEmpty()
                            ? QDir::homePath()
                            : QFileInfo(document_.filePath()).absolutePath();
    request.fileName = document_.displayName() + QStringLiteral(".kestrova");
    request.filter = QStringLiteral("Kestrova document (*.kestrova)");
    QString path = FileDialogs::shared().save(window_, request);
    if (path.isEmpty()) return false;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".kestrova");
    return controller_.saveDocumentAs(document_, path);
}

bool WindowController::asksBeforeClosing() const {
    return document_.isEdited() && document_.filePath().isEmpty();
}

bool WindowController::mayClose() {
    if (!asksBeforeClosing()) return true;
    const SaveAnswer answer = saveQuestion() ? saveQuestion()(document_.displayName())
                                             : askWithDialog(window_, document_.displayName());
    switch (answer) {
    case SaveAnswer::save:
        return save(false);
    case SaveAnswer::dontSave:
        return true;
    case SaveAnswer::cancel:
        return false;
    }
    return false;
}

} // namespace kestrova
