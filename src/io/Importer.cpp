/*
 * Reads a whole file into memory, picks a reader by the file's suffix and inserts the result into
 * the document. Failures in the helpers travel as thrown ImportError values up to importFile,
 * which turns them into alerts. Reading and parsing come before the insert, so a file refused this
 * way leaves the document as it was. SVG, DXF and the application's own items meet in place(),
 * while a picture is built and inserted by importPicture.
 */
#include "io/Importer.h"

#include "io/dxf/DXFEncoding.h"
#include "io/dxf/DXFImport.h"
#include "io/svg/SVGImport.h"
#include "model/DocumentFormat.h"
#include "pathops/Geometry.h"
#include "pathops/PictureDecoder.h"
#include "platform/Feedback.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace kestrova::Importer {

namespace {

// Why a file could not be imported, worded as the desktop words file errors.
struct ImportError {
    // The full sentence shown as the alert's body, so it has to make sense to a user by itself.
    QString description;
};

QString quoted(const QString& fileName) {
    return QStringLiteral("\u201C") + fileName + QStringLiteral("\u201D");
}

// `because` is either empty or starts with its own space, as the final full stop is added right
// behind it.
ImportError cannotOpen(const QString& fileName, const QString& because) {
    return {QStringLiteral("The file ") + quoted(fileName) +
            QStringLiteral(" couldn\u2019t be opened") + because + QStringLiteral(".")};
}

// A file the reader refused for going beyond one of its limits; `why`
// follows "could not be imported: " ("it nests elements more than 512 deep").
ImportError refused(const QString& fileName, const QString& why) {
    return {QStringLiteral("The file ") + quoted(fileName) +
            QStringLiteral(" could not be imported: ") + why + QStringLiteral(".")};
}

ImportError corruptFile(const QString& fileName) {
    return cannotOpen(fileName, QStringLiteral(" because it isn\u2019t in the correct format"));
}

// Returns the file's whole content or throws an ImportError, so callers need no check of their
// own. An empty file is not an error here and gives empty bytes.
QByteArray readBytes(const QString& path) {
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    if (!info.exists())
        throw cannotOpen(fileName, QStringLiteral(" because there is no such file"));
    // A folder exists too but is no file, and is reported as having the wrong format.
    if (!info.isFile()) throw corruptFile(fileName);
    if (info.size() > maximumFileSize)
        throw cannotOpen(fileName, QStringLiteral(" because it is too large"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.error() == QFileDevice::PermissionsError)
            throw cannotOpen(fileName,
                             QStringLiteral(" because you don\u2019t have permission to view it"));
        throw cannotOpen(fileName, QString());
    }
    // The file may have grown since it was looked at: never read past the
    // limit.
    QByteArray bytes = file.read(maximumFileSize + 1);
    // Asking for one byte more than the limit tells a file of exactly 1073741824 bytes, which
    // passes, from a longer one, which is refused.
    if (bytes.size() > maximumFileSize)
        throw cannotOpen(fileName, QStringLiteral(" because it is too large"));
    // A failed read can return empty or partial bytes, just like a short file; only the error
    // state tells them apart.
    if (file.error() != QFileDevice::NoError) throw cannotOpen(fileName, QString());
    return bytes;
}

QString dxfText(const QByteArray& bytes, const QString& fileName) {
    std::optional<QString> text = DXFEncoding::decode(bytes);
    if (!text)
        throw cannotOpen(fileName, QStringLiteral(" because the text encoding of its contents "
                                                  "can\u2019t be determined"));
    return std::move(*text);
}

// Does its own insert instead of going through place(), so the undo step has its own name. An
// undecodable file throws before the document is touched.
void importPicture(const QString& path, const QString& extension, Document& doc,
                   std::optional<Point> at) {
    const QString fileName = QFileInfo(path).fileName();
    const QByteArray bytes = readBytes(path);
    const QImage image = PictureDecoder::decode(bytes);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) throw corruptFile(fileName);

    // The suffix, not the content, decides whether the file's bytes are stored as they are. Other
    // formats are stored as PNG, or as the original bytes if the encoding fails.
    QByteArray stored = bytes;
    if (extension != u"png" && extension != u"jpg" && extension != u"jpeg") {
        const QByteArray png = encodePNG(image);
        if (!png.isEmpty()) stored = png;
    }

    // Pixels count as points until the longer side passes the limit: 1000 x 500 is scaled by 0.432
    // to 432 x 216. `longer` is taken before w and h change, so both get the same factor.
    double w = image.width(), h = image.height();
    const double longer = std::max(w, h);
    if (longer > longestPictureSide) {
        w *= longestPictureSide / longer;
        h *= longestPictureSide / longer;
    }
    const Point corner = at.value_or(defaultPicturePosition);

    Item item;
    item.name = QStringLiteral("Image");
    item.kind = Kind::image(ImageSpec{stored, w, h});
    item.transform = AffineTransform::translation(corner.x, corner.y);
    item.strokeWidth = 1;
    item.opacity = pictureOpacity;
    doc.insert({item}, QStringLiteral("Place Image"), /*select*/ true);
}

void importContent(const QString& path, Document& doc, std::optional<Point> at) {
    const QFileInfo info(path);
    // Only the last suffix counts: "sign.v2.svg" is read as "svg" and its content is named
    // "sign.v2".
    const QString extension = info.suffix().toLower();
    const QString baseName = info.completeBaseName();
    if (extension == u"svg") {
        // Malformed XML places what was read before the error; a document
        // beyond the reader's limits is refused whole, with its reason.
        SVGImport reader;
        if (!reader.run(readBytes(path)) && reader.refused())
            throw refused(info.fileName(), reader.errorString());
        // This alert does not stop the import. If no item is left at all, place() then refuses the
        // empty list as well.
        if (const qsizetype n = reader.itemsLeftOut())
            Feedback::shared().alert(QStringLiteral("Some items of ") + info.fileName() +
                                         QStringLiteral(" were left out"),
                                     leftOutMessage(n));
        place(reader.items(), baseName, doc, at);
        if (reader.textShortened())
            Feedback::shared().alert(
                QStringLiteral("Some text of ") + info.fileName() +
                    QStringLiteral(" was shortened"),
                QStringLiteral("Texts longer than %1 characters were cut to their first %1 "
                               "characters, and a file brings at most %2 characters of text.")
                    .arg(SVGImport::maxTextCharacters)
                    .arg(SVGImport::maxDocumentTextCharacters));
    } else if (extension == u"dxf") {
        const QString text = dxfText(readBytes(path), info.fileName());
        place(DXFImport::parse(text, doc.drawing.unit, DXFImport::LineEnds::lineFeeds), baseName,
              doc, at);
    } else if (extension == u"kestrova") {
        Drawing drawing;
        try {
            // An ImportError from readBytes is not a FormatError, so it passes this catch and
            // reaches importFile unchanged.
            drawing = DocumentFormat::readDrawing(readBytes(path));
        } catch (const FormatError& error) {
            // importFile does not catch FormatError, so the reason is carried on in the type it
            // does catch.
            throw ImportError{QString::fromUtf8(error.what())};
        }
        QList<Item> items = drawing.items;
        // The same file can be imported twice, or into the document it came from, so the items
        // must not keep the ids they were saved with.
        for (Item& item : items)
            item.renewIDs();
        place(items, baseName, doc, at);
    } else {
        // Any other suffix, or none, ends here; the decoder then decides whether the bytes are a
        // picture.
        importPicture(path, extension, doc, at);
    }
}

} // namespace

QString leftOutMessage(qsizetype count) {
    return count == 1 ? QStringLiteral("1 item was left out: its transform would place it beyond "
                                       "the drawing\u2019s range or flatten it.")
                      : QStringLiteral("%1 items were left out: their transforms would place "
                                       "them beyond the drawing\u2019s range or flatten them.")
                            .arg(count);
}

// Empty bytes are the only sign of failure, so callers must test for them before storing the
// result.
QByteArray encodePNG(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return {};
    return png;
}

void importFile(const QString& path, Document& doc, std::optional<Point> at) {
    // importPicture puts the point straight into the item's transform, so one that is not finite
    // has to be dropped before it gets there.
    if (at && !at->isFinite()) at.reset();
    try {
        importContent(path, doc, at);
    } catch (const ImportError& error) {
        Feedback::shared().alert(QStringLiteral("Could not import ") + QFileInfo(path).fileName(),
                                 error.description);
    } catch (const std::bad_alloc&) {
        // A file within the size limit can still need more memory than there is, when read or when
        // decoded.
        Feedback::shared().alert(QStringLiteral("Could not import ") + QFileInfo(path).fileName(),
                                 QStringLiteral("There is not enough memory to read the file."));
    }
}

// Takes the list by value, as the items are moved in place and the caller's list must not change.
void place(QList<Item> items, const QString& name, Document& doc, std::optional<Point> at) {
    if (items.isEmpty()) {
        Feedback::shared().refuse(QStringLiteral("Nothing to place from ") + name + u'.', &doc);
        return;
    }
    if (at && at->isFinite()) {
        Geometry& geometry = Geometry::shared();
        // One box for all items gives one shift for all, which keeps their positions relative to
        // each other. With `at` (100, 50) and a box starting at (20, 80), everything moves by (80,
        // -30).
        Rect bounds = Rect::null();
        for (const Item& item : items)
            bounds = bounds.united(geometry.worldBounds(item));
        // Without a usable box the shift could not be computed, so the items keep their own
        // coordinates.
        if (!bounds.isNull() && bounds.isFinite()) {
            const AffineTransform move =
                AffineTransform::translation(at->x - bounds.minX(), at->y - bounds.minY());
            for (Item& item : items)
                item.apply(move);
        }
    }
    Item inserted;
    // A single item keeps its own name if it has one; several become one group, so the document
    // always receives exactly one item.
    if (items.size() == 1) {
        inserted = items.first();
        if (inserted.name.isEmpty()) inserted.name = name;
    } else {
        inserted.name = name;
        inserted.kind = Kind::group(items);
        inserted.strokeWidth = 1;
    }
    doc.insert({inserted}, QStringLiteral("Import"), /*select*/ true);
}

} // namespace kestrova::Importer
