// The document window's file commands besides open and save: Import… and
// the SVG, DXF and print PNG exports of the selected artboard, the
// selection or the whole drawing, through panels that carry the hint for
// the software the file goes to next.

#include "app/WindowController.h"

#include "app/FileDialogs.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "document/StandInText.h"
#include "io/Export.h"
#include "io/Importer.h"
#include "io/dxf/DXFExport.h"
#include "io/png/PrintPNG.h"
#include "io/svg/SVGWriter.h"
#include "model/Unit.h"
#include "platform/AtomicFile.h"
#include "platform/Feedback.h"
#include "platform/UndoManager.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSettings>

#include <algorithm>

namespace kestrova {

namespace {

const QString importFolderKey = QStringLiteral("lastImportFolder");
const QString exportFolderKey = QStringLiteral("lastExportFolder");

// Where an import or export panel starts: the folder the last one used,
// else the document's folder, else the home folder.
QString startFolder(const QString& key, const Document& document) {
    const QString last = QSettings().value(key).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    if (!document.filePath().isEmpty()) return QFileInfo(document.filePath()).absolutePath();
    return QDir::homePath();
}

void rememberFolder(const QString& key, const QString& file) {
    QSettings().setValue(key, QFileInfo(file).absolutePath());
}

// The files Import offers: vectors, documents and the picture types the
// image plugins of this system read (HEIC, for one, needs a plugin that is
// rarely installed).
QString importFilter() {
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    QStringList patterns = {QStringLiteral("*.svg"), QStringLiteral("*.dxf")};
    for (const char* type : {"png", "jpg", "jpeg", "gif", "tif", "tiff", "heic", "bmp"})
        if (readable.contains(QByteArray(type)))
            patterns.append(QStringLiteral("*.") + QLatin1String(type));
    patterns.append(QStringLiteral("*.kestrova"));
    return QStringLiteral("Importable files (") + patterns.join(QLatin1Char(' ')) +
           QLatin1Char(')');
}

} // namespace

void WindowController::importFiles() {
    FileDialogs::OpenRequest request;
    request.title = QStringLiteral("Import");
    request.directory = startFolder(importFolderKey, document_);
    request.filter = importFilter();
    request.multiple = true;
    request.hint = QStringLiteral("SVG and DXF become editable vectors. Pictures are placed as a "
                                  "see-through reference to trace over.");
    const std::weak_ptr<int> alive = alive_;
    const QStringList files = FileDialogs::shared().open(window_, request);
    if (files.isEmpty()) return;
    rememberFolder(importFolderKey, files.front());
    if (alive.expired()) return;
    // Every file lands on the same point, a quarter in from the visible
    // area's top-left corner, each as its own step.
    const Rect visible = canvas_->visibleWorld();
    const Point at{visible.minX() + visible.width() * 0.25,
                   visible.minY() + visible.height() * 0.25};
    for (const QString& file : files) {
        Importer::importFile(file, document_, at);
        // One undo step per file, although all arrive in one pass of the
        // event loop.
        if (UndoManager* undo = document_.undoManager()) undo->closeGroup();
    }
}

std::pair<QList<Item>, std::optional<Rect>> WindowController::exportItems() const {
    const Document& doc = document_;
    if (const Board* board = doc.board()) return {doc.items(*board), board->rect};
    QList<Item> items = doc.orderedSelection();
    if (items.isEmpty()) items = doc.drawing.items;
    return {items, std::nullopt};
}

void WindowController::exportAs(const QString& ext) {
    canvas_->leaveModes();
    const auto [items, frame] = exportItems();
    if (items.isEmpty()) {
        Feedback::shared().refuse(QStringLiteral("Export: there is nothing to export."),
                                  &document_);
        return;
    }
    // The file is the user's to write even then, but a text whose font is
    // not loaded goes out in the stand-in face: say so.
    const QStringList standIns = StandInText::fonts(Export::leaves(Export::visibleItems(items)));
    const QString warning = standIns.isEmpty() ? QString() : StandInText::warning(standIns);
    const Unit unit = document_.drawing.unit;
    if (ext == QLatin1String("svg")) {
        saveExport(
            Export::svg(items, unit, frame).toUtf8(), ext,
            QStringLiteral("Upload this SVG in Cricut Design Space. It keeps its real size."),
            warning);
    } else if (ext == QLatin1String("dxf")) {
        const QString word =
            unit == Unit::mm ? QStringLiteral("millimetres") : QStringLiteral("inches");
        saveExport(Export::dxf(items, unit, frame).toUtf8(), ext,
                   QStringLiteral("In Fusion: Insert › Insert DXF, choose ") + word +
                       QStringLiteral(", pick a sketch plane."),
                   warning);
    } else {
        const std::optional<Export::PrintImage> image = Export::printPNG(items, 300);
        if (!image) {
            Feedback::shared().refuse(QStringLiteral("Export Print PNG: nothing visible to draw."),
                                      &document_);
            return;
        }
        const QString size = unitFormat(image->size.width, unit) + QStringLiteral(" × ") +
                             unitFormat(image->size.height, unit) + QLatin1Char(' ') +
                             unitRawValue(unit);
        saveExport(image->png, ext,
                   QStringLiteral("300 dpi. In Design Space upload it as a Print Then Cut image "
                                  "and check it is ") +
                       size + QLatin1Char('.'),
                   warning);
    }
}

void WindowController::saveExport(const QByteArray& bytes, const QString& ext,
                                  const QString& message, const QString& warning) {
    FileDialogs::SaveRequest request;
    request.title = QStringLiteral("Export");
    request.directory = startFolder(exportFolderKey, document_);
    // The display name carries no extension already.
    QString name = document_.displayName();
    if (const Board* board = document_.board()) name += QStringLiteral(" - ") + board->name;
    request.fileName = name + QLatin1Char('.') + ext;
    request.filter = ext.toUpper() + QStringLiteral(" (*.") + ext + QLatin1Char(')');
    request.hint = warning.isEmpty() ? message : warning + u' ' + message;
    if (!warning.isEmpty()) showStatus(warning);
    const std::weak_ptr<int> alive = alive_;
    QString path = FileDialogs::shared().save(window_, request);
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + ext;
    rememberFolder(exportFolderKey, path);
    // Written whole or not at all: an existing file is replaced only once
    // the new contents are complete.
    QString why;
    if (!writeAtomically(path, bytes, why)) {
        Feedback::shared().alert(QStringLiteral("The file could not be saved."),
                                 QFileInfo(path).fileName() + QStringLiteral(": ") + why);
        return;
    }
    if (!alive.expired())
        showStatus(QStringLiteral("Exported ") + QFileInfo(path).fileName() +
                   (warning.isEmpty() ? QString() : QStringLiteral(". ") + warning));
}

} // namespace kestrova
