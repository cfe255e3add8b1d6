// The canvas's edit commands: cut, copy, paste, paste in place, select all,
// delete and duplicate, acting on the edited text in text mode and on the
// document's item selection otherwise, through the system clipboard.

#include "canvas/Clipboard.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "io/Importer.h"
#include "io/svg/SVGImport.h"
#include "io/svg/SVGWriter.h"
#include "model/DocumentFormat.h"
#include "pathops/Geometry.h"
#include "pathops/PictureDecoder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStringDecoder>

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

// The text of the clipboard's SVG, or its plain text when it has none.
std::optional<QString> svgText(const QMimeData& data) {
    if (data.hasFormat(clipboard::svgMimeType)) {
        const QByteArray bytes = data.data(clipboard::svgMimeType);
        if (bytes.size() <= clipboard::maxDataBytes) {
            QStringDecoder decoder(QStringDecoder::Utf8);
            QString text = decoder.decode(bytes);
            if (!decoder.hasError()) return text;
        }
    }
    if (data.hasText()) {
        QString text = data.text();
        if (text.size() <= clipboard::maxDataBytes) return text;
    }
    return std::nullopt;
}

} // namespace

namespace clipboard {

std::optional<Item> pictureItem(const QMimeData& data, Point corner) {
    QImage image;
    // Encoded bytes go through the picture decoder and its size limits.
    for (const char* type : {"image/png", "image/tiff"}) {
        const QString format = QString::fromLatin1(type);
        if (image.isNull() && data.hasFormat(format)) {
            const QByteArray bytes = data.data(format);
            if (bytes.size() <= maxDataBytes) image = PictureDecoder::decode(bytes);
        }
    }
    if (image.isNull() && data.hasImage()) {
        image = qvariant_cast<QImage>(data.imageData());
        if (image.width() > PictureDecoder::maxSide || image.height() > PictureDecoder::maxSide ||
            qint64(image.width()) * image.height() > PictureDecoder::maxPixels)
            return std::nullopt;
    }
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
    const QByteArray png = Importer::encodePNG(image);
    if (png.isEmpty()) return std::nullopt;

    const double ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1;
    double w = image.width() / ratio, h = image.height() / ratio;
    const double longer = std::max(w, h);
    if (longer > Importer::longestPictureSide) {
        w *= Importer::longestPictureSide / longer;
        h *= Importer::longestPictureSide / longer;
    }
    Item item;
    item.name = QStringLiteral("Image");
    item.kind = Kind::image(ImageSpec{png, w, h});
    item.transform = AffineTransform::translation(corner.x, corner.y);
    item.strokeWidth = 1;
    item.opacity = Importer::pictureOpacity;
    return item;
}

} // namespace clipboard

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
    if (data->hasFormat(clipboard::itemsMimeType)) {
        const QByteArray json = data->data(clipboard::itemsMimeType);
        std::optional<QList<Item>> items;
        if (json.size() <= clipboard::maxDataBytes) {
            try {
                items = DocumentFormat::readItems(json);
            } catch (const FormatError&) {
                // Passed over: the SVG and picture forms are tried next.
            }
        }
        if (items) {
            Rect bounds = Rect::null();
            for (Item& item : *items) {
                item.renewIDs();
                bounds = bounds.united(Geometry::shared().worldBounds(item));
            }
            if (!inPlace && !bounds.isNull() && !bounds.intersects(visible)) {
                const Point c = visible.center(), b = bounds.center();
                const AffineTransform move = AffineTransform::translation(c.x - b.x, c.y - b.y);
                for (Item& item : *items)
                    item.apply(move);
            }
            document->insert(*items, QStringLiteral("Paste"), /*select*/ true);
            return;
        }
    }

    if (const std::optional<QString> text = svgText(*data)) {
        const qsizetype start = text->indexOf(u"<svg");
        const qsizetype end = text->lastIndexOf(u"</svg>");
        if (start >= 0 && end > start) {
            const QString svgDocument = text->mid(start, end + 6 - start);
            const QList<Item> items = SVGImport::read(svgDocument.toUtf8());
            Rect bounds = Rect::null();
            for (const Item& item : items)
                bounds = bounds.united(Geometry::shared().worldBounds(item));
            const Point c = visible.center();
            const Point at =
                bounds.isNull() ? c : Point{c.x - bounds.width() / 2, c.y - bounds.height() / 2};
            Importer::place(items, QStringLiteral("Pasted SVG"), *document, at);
            return;
        }
    }

    if (std::optional<Item> picture = clipboard::pictureItem(
            *data, {visible.minX() + pictureInset.x, visible.minY() + pictureInset.y}))
        document->insert({*picture}, QStringLiteral("Place Image"), /*select*/ true);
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
    QList<Uuid> ids;
    for (const Item& item : document->drawing.items)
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
