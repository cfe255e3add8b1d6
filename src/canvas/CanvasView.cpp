#include "canvas/CanvasView.h"

#include "ui/Field.h"
#include "ui/KeyboardHome.h"
#include "ui/Theme.h"
#include "ui/ViewUtilities.h"

#include "document/Document.h"
#include "model/PathGeometry.h"
#include "text/FontStore.h"

#include <functional>
#include <utility>

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QInputMethod>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>

namespace kestrova {

CanvasView::CanvasView(Document* document, QWidget* parent) : QWidget(parent), doc_(document) {
    if (document) {
        docAlive_ = document->lifetime();
        sceneItems = document->drawing.items;
    }
    // Every redraw paints its whole dirty rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    cache_.painter.fadePendingText = true;
    // Return or Escape in a field hands the keyboard back to the canvas.
    Field::setFocusTarget([](QWidget* window) { return firstDescendant<CanvasView>(window); });
    KeyboardHome::install();

    settleTimer_.setSingleShot(true);
    settleTimer_.setInterval(settleMs);
    connect(&settleTimer_, &QTimer::timeout, this, &CanvasView::settleWhenReady);
    dragPrepTimer_.setSingleShot(true);
    dragPrepTimer_.setInterval(0);
    connect(&dragPrepTimer_, &QTimer::timeout, this, &CanvasView::prepareDragBitmaps);

    // The tokens end the observations with the canvas.
    observers_.emplace_back(Notifications::drawingChanged, document,
                            [this](const Notification&) { drawingDidChange(); });
    observers_.emplace_back(Notifications::selectionChanged, document, [this](const Notification&) {
        selectionChangedSinceDraw_ = true;
        if (doc()) selectionDidChange();
    });
    observers_.emplace_back(Notifications::fontsChanged, nullptr,
                            [this](const Notification&) { fontsDidChange(); });
    // Any undo manager: an undo in another window also ends this canvas's
    // editing modes.
    observers_.emplace_back(UndoManager::willUndoNotification, nullptr,
                            [this](const Notification& n) {
                                forgetLonePenNode(n.object);
                                leaveModes();
                            });
    observers_.emplace_back(Theme::changedNotification, nullptr, [this](const Notification&) {
        cache_.appearanceChanged();
        update();
    });
}

CanvasView::~CanvasView() {
    // A frame painted on other threads posts to the canvas when it is
    // whole.
    dropLiveJob();
}

Document* CanvasView::doc() const {
    return docAlive_.expired() ? nullptr : doc_;
}

void CanvasView::setTool(Tool tool) {
    const Tool old = tool_;
    tool_ = tool;
    if (old == Tool::pen && tool != Tool::pen) finishPen();
    if (onToolChange) onToolChange(tool);
    updateCursor();
}

void CanvasView::drawingDidChange() {
    Document* d = doc();
    if (!d) return;
    // Artboards, grid, canvas colour and unit are drawn live; only a change
    // of the items needs the scene rendered again.
    if (d->drawing.items == sceneItems) {
        update();
        return;
    }
    cache_.itemsChanged(std::exchange(sceneItems, d->drawing.items), d->drawing.items);
    update();
}

void CanvasView::fontsDidChange() {
    cache_.fontsChanged();
    update();
    const std::optional<QString>& error = FontStore::shared().lastError();
    if (error && onStatus) onStatus(*error);
}

void CanvasView::selectionDidChange() {
    Document* d = doc();
    if (!d) return;
    const QList<Uuid>& selection = d->selection();
    if (mode.isPoints() && !selection.contains(mode.id)) {
        mode = Mode::normal();
        selectedNodes.clear();
    } else if (mode.isText() && !selection.contains(mode.id)) {
        endTextEdit();
    }
    // A selection is what a move drag takes: its bitmaps are made ahead.
    if (!selection.isEmpty() && !drag) dragPrepTimer_.start();
    update();
}

void CanvasView::forgetLonePenNode(const void* undoManager) {
    // A pen path holding only its first point is what the last step of this
    // document added: the undo about to run removes it. Finishing the path
    // would delete it as a step of its own, which that undo would then bring
    // back, so the canvas only lets go of it.
    Document* d = doc();
    if (!d || !penID || undoManager != d->undoManager()) return;
    if (d->undoManager()->undoActionName() != QLatin1String("Add Point")) return;
    const std::optional<QList<SubPath>> subs = subPaths(*penID);
    if (subs && nodeCount(*subs) <= 1) penID.reset();
}

void CanvasView::leaveModes() {
    if (mode.isText()) endTextEdit();
    if (mode.isPoints()) {
        mode = Mode::normal();
        selectedNodes.clear();
    }
    if (tool_ == Tool::pen) finishPen();
    update();
}

void CanvasView::paintEvent(QPaintEvent* event) {
    partialRedraw_ = !QRegion(rect()).subtracted(event->region()).isEmpty();
    QPainter painter(this);
    drawShown(painter, event->rect());
    partialRedraw_ = false;
}

void CanvasView::redrawForPiece(bool hidden) {
    QTimer::singleShot(0, this, [this, hidden] {
        if (!hidden) {
            update();
            return;
        }
        // A pixel no child covers, so that the redraw reaches this widget.
        const QRegion open = visibleRegion();
        update(open.isEmpty() ? QRect(0, 0, 1, 1) : QRect(open.begin()->topLeft(), QSize(1, 1)));
    });
}

void CanvasView::focusInEvent(QFocusEvent* event) {
    event->accept();
}

void CanvasView::focusOutEvent(QFocusEvent* event) {
    event->accept();
    if (qApp->autoSipEnabled() && testAttribute(Qt::WA_InputMethodEnabled))
        QGuiApplication::inputMethod()->hide();
    // Whatever takes the keyboard (a dialog, a popup, another window) may
    // also take the release of a running drag and of the Space bar: the
    // gesture ends and panning stops, so neither stays stuck.
    endDrag();
    if (spaceHeld) {
        spaceHeld = false;
        updateCursor();
    }
}

void CanvasView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        cache_.appearanceChanged();
        update();
    }
}

} // namespace kestrova
