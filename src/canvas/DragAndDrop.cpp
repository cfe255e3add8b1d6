// Drops on the canvas: files from other applications are imported with
// their content's top-left corner at the drop point; image data becomes a
// picture item there. Only local files are read: links to anything else
// are refused, never fetched.

#include "canvas/CanvasView.h"
#include "canvas/Clipboard.h"
#include "document/Document.h"
#include "io/Importer.h"
#include "platform/UndoManager.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace kestrova {

namespace {

QStringList localFiles(const QMimeData& data) {
    QStringList paths;
    if (!data.hasUrls()) return paths;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) paths.append(url.toLocalFile());
    return paths;
}

} // namespace

bool CanvasView::acceptsDrag(const QMimeData& data) {
    return data.hasUrls() || data.hasImage() || data.hasFormat(QStringLiteral("image/png")) ||
           data.hasFormat(QStringLiteral("image/tiff"));
}

bool CanvasView::performDrop(const QMimeData& data, Point viewPos) {
    Document* document = doc();
    if (!document) return false;
    const Point at = toWorld(viewPos);

    const QStringList paths = localFiles(data);
    if (!paths.isEmpty()) {
        // Each file is its own undo step; a failing one shows the importer's
        // alert and the others still follow.
        for (const QString& path : paths) {
            if (!doc()) break;
            Importer::importFile(path, *document, at);
            // One drop is one user event; close its step so that the next
            // file's import is an undo step of its own.
            if (UndoManager* undo = document->undoManager()) undo->closeGroup();
        }
        return true;
    }
    if (std::optional<Item> picture = clipboard::pictureItem(data, at)) {
        document->insert({*picture}, QStringLiteral("Place Image"), /*select*/ true);
        return true;
    }
    return false;
}

void CanvasView::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void CanvasView::dragMoveEvent(QDragMoveEvent* event) {
    // The same answer for the whole drag: a copy of what may be dropped.
    if (event->mimeData() && acceptsDrag(*event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CanvasView::dropEvent(QDropEvent* event) {
    const QPointF pos = event->position();
    if (event->mimeData() && performDrop(*event->mimeData(), {pos.x(), pos.y()})) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace kestrova
