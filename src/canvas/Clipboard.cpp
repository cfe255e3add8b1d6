// The canvas's edit commands: cut, copy, paste, paste in place, select all,
// delete and duplicate, acting on the edited text in text mode and on the
// document's item selection otherwise, through the system clipboard.

#include "canvas/Clipboard.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "io/Importer.h"
#include "io/svg/SVGWriter.h"
#include "model/DocumentFormat.h"
#include "pathops/Geometry.h"
#include "platform/Feedback.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <memory>

namespace kestrova {

namespace {

constexpr Point duplicateOffset{10, 10};
constexpr Point pictureInset{40, 40};

QClipboard* systemClipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

// The selected range of the edited text, in UTF-16 code units.
std::pair<int, int> textRange(int caret, int anchor) {
    return {std::min(caret, anchor), std::abs(caret - anchor)};
}

} // namespace

std::optional<bool> CanvasView::validateEdit(const QString& id) const {
    const Document* document = doc();
    const bool hasSelection = document && !document->selection().isEmpty();
    if (id == u"copy:" || id == u"cut:") {
        if (mode.isText()) return editingSpec() && caret != anchor;
        return hasSelection;
    }
    if (id == u"delete:" || id == u"duplicate:") return hasSelection;
    if (id == u"paste:" || id == u"pasteInPlace:" || id == u"selectAll:") return true;
    return std::nullopt;
}

bool CanvasView::performEdit(const QString& id) {
    if (id == u"copy:")
        copy();
    else if (id == u"cut:")
        cut();
    else if (id == u"paste:")
        pasteItems(false);
    else if (id == u"pasteInPlace:")
        pasteItems(true);
    else if (id == u"selectAll:")
        selectAll();
    else if (id == u"delete:")
        deleteCommand();
    else if (id == u"duplicate:")
        duplicate();
    else
        return false;
    return true;
}

void CanvasView::copy() {
    Document* document = doc();
    QClipboard* board = systemClipboard();
    if (!document || !board) return;

    if (const std::optional<TextSpec> textSpec = editingSpec()) {
        const auto [start, length] = textRange(caret, anchor);
        if (length == 0 || start < 0 || start + length > textSpec->string.size()) return;
        board->setText(textSpec->string.mid(start, length));
        return;
    }

    QList<Item> items;
    for (const Uuid& id : document->selection())
        if (std::optional<Item> item = document->drawing.find(id)) items.append(std::move(*item));
    if (items.isEmpty()) return;
    const QHash<Uuid, qsizetype> order = document->drawing.order();
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
        return order.value(a.id, -1) < order.value(b.id, -1);
    });

    // Both forms are made before the clipboard is touched, so a failure
    // leaves the user's earlier content in place.
    QByteArray json;
    try {
        json = DocumentFormat::writeItems(items);
    } catch (const FormatError&) {
        return;
    }
    auto data = std::make_unique<QMimeData>();
    data->setData(clipboard::itemsMimeType, json);
    data->setData(clipboard::svgMimeType, Export::svg(items, document->drawing.unit).toUtf8());
    board->setMimeData(data.release());
}

void CanvasView::cut() {
    Document* document = doc();
    if (!document) return;
    copy();
    if (editingSpec())
        insertText(QString());
    else
        document->deleteSelection();
}

void CanvasView::pasteItems(bool inPlace) {
    Document* document = doc();
    QClipboard* board = systemClipboard();
    if (!document || !board) return;
    const QMimeData* data = board->mimeData();
    if (!data) return;

    if (editingSpec()) {
        if (data->hasText()) insertText(data->text());
        return;
    }

    const Rect visible = visibleWorld();
    std::optional<clipboard::Pasted> pasted =
        clipboard::read(*data, {visible.minX() + pictureInset.x, visible.minY() + pictureInset.y});
    if (!pasted) return;
    // Items whose transform no edit could set were left out; say so, and
    // paste the rest.
    if (pasted->leftOut > 0)
        Feedback::shared().refuse(Importer::leftOutMessage(pasted->leftOut), document);
    QList<Item>& items = pasted->items;
    if (items.isEmpty() && pasted->form == clipboard::Pasted::Form::items) return;
    switch (pasted->form) {
    case clipboard::Pasted::Form::items: {
        Rect bounds = Rect::null();
        for (const Item& item : items)
            bounds = bounds.united(Geometry::shared().worldBounds(item));
        if (!inPlace && !bounds.isNull() && !bounds.intersects(visible)) {
            const Point c = visible.center(), b = bounds.center();
            const AffineTransform move = AffineTransform::translation(c.x - b.x, c.y - b.y);
            for (Item& item : items)
                item.apply(move);
        }
        document->insert(items, QStringLiteral("Paste"), /*select*/ true);
        break;
    }
    case clipboard::Pasted::Form::svg: {
        Rect bounds = Rect::null();
        for (const Item& item : items)
            bounds = bounds.united(Geometry::shared().worldBounds(item));
        const Point c = visible.center();
        const Point at =
            bounds.isNull() ? c : Point{c.x - bounds.width() / 2, c.y - bounds.height() / 2};
        Importer::place(items, QStringLiteral("Pasted SVG"), *document, at);
        break;
    }
    case clipboard::Pasted::Form::picture:
        document->insert(items, QStringLiteral("Place Image"), /*select*/ true);
        break;
    }
}

void CanvasView::selectAll() {
    Document* document = doc();
    if (!document) return;
    if (const std::optional<TextSpec> textSpec = editingSpec()) {
        anchor = 0;
        caret = int(textSpec->string.size());
        update();
        return;
    }
    // In point editing: every node of the edited path.
    if (mode.isPoints())
        if (const std::optional<QList<SubPath>> subs = subPaths(mode.id);
            subs && !subs->isEmpty()) {
            selectedNodes.clear();
            for (int s = 0; s < subs->size(); ++s)
                for (int i = 0; i < (*subs)[s].nodes.size(); ++i)
                    selectedNodes.insert(NodeRef{s, i});
            update();
            return;
        }
    // Read through a const list: the drawing's items are shared with the
    // undo steps and caches, and a writable walk would copy every item.
    QList<Uuid> ids;
    ids.reserve(document->drawing.items.size());
    for (const Item& item : std::as_const(document->drawing.items))
        if (!item.hidden && !item.locked) ids.append(item.id);
    document->setSelection(ids);
}

void CanvasView::deleteCommand() {
    Document* document = doc();
    if (!document) return;
    if (editingSpec()) insertText(QString());
    // In point editing Delete removes the selected nodes; it never deletes
    // the whole edited item at once.
    else if (mode.isPoints())
        deleteSelectedNodes();
    else if (!document->selection().isEmpty())
        document->deleteSelection();
}

void CanvasView::duplicate() {
    Document* document = doc();
    if (!document) return;
    leaveModes();
    document->duplicateSelection(duplicateOffset);
}

} // namespace kestrova
