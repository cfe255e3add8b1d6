#pragma once
// Bringing the content of a file into an open document as new items, as one
// undoable step that selects what was inserted. SVG and DXF files become
// editable paths, the application's own documents give their items (with
// new ids; artboards and settings stay behind), and any other file is read
// as a picture: an item "Image" at opacity 0.6, its longer side at most
// 432 points, placed under the undo name "Place Image".
//
// Main thread only.

#include "document/Document.h"
#include "model/Item.h"
#include "platform/Point.h"

#include <QImage>
#include <QList>
#include <QString>

#include <optional>

namespace kestrova::Importer {

// A larger picture is scaled down so that its longer side is this long.
inline constexpr double longestPictureSide = 432;
inline constexpr double pictureOpacity = 0.6;
// Where a picture's top-left corner goes when no point is given.
inline constexpr Point defaultPicturePosition{36, 36};
// Files larger than this are refused before they are read.
inline constexpr qint64 maximumFileSize = qint64(1) << 30;

// Reads the file at `path` by its lower-cased extension ("svg", "dxf", the
// document extension "kestrova", anything else a picture) and inserts its
// content with its top-left corner at `at` (document coordinates; none, or
// a point that is not finite, keeps the content's own coordinates). A file
// that cannot be read shows the alert "Could not import " + its file name
// with the reason (the SVG reader's own reason when it refused the
// file), and leaves the document unchanged; a file without content beeps.
// An SVG file whose long texts were cut is placed with an alert saying so.
void importFile(const QString& path, Document& doc, std::optional<Point> at);

// Inserts imported items as one step "Import" and selects them: moved so
// the top-left corner of their bounds lands on `at`, a single item as it is
// (named `name` when it has no name), several wrapped in one group named
// `name`. An empty list beeps and changes nothing.
void place(QList<Item> items, const QString& name, Document& doc, std::optional<Point> at);
// Why `count` items read or pasted were left out: their transforms would
// place them beyond the drawing's range or flatten them.
QString leftOutMessage(qsizetype count);
// The image as PNG bytes; empty when it cannot be written.
QByteArray encodePNG(const QImage& image);

} // namespace kestrova::Importer
