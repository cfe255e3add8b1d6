// File import and placement: DXF, documents and pictures placed as one
// undoable step that selects the result, pictures sized and stored, and
// files that cannot be read reported without changing the document.

#include "io/Importer.h"

#include "io/dxf/DXFExport.h"
#include "io/svg/SVGImport.h"
#include "model/DocumentFormat.h"
#include "pathops/Geometry.h"
#include "platform/Feedback.h"
#include "support/FileHelpers.h"
#include "support/OrientedPictures.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

namespace kestrova {
namespace {

using testing::contents;
using testing::put;

// Encodes in memory through a QBuffer. A failed write is reported with the format's name but does
// not stop the test: EXPECT is used because ASSERT needs a void function. The caller then gets
// whatever bytes were written.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes;
}

// One flat colour without alpha, so the same picture can be given to each encoder and only its
// size matters to the tests.
QImage picture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// Group codes and values alternate line by line. The lines run from (0,0) to (1,0) and from (0,5)
// to (1,5); they share no end point, so they stay two contours. There is no header, so tests can
// put their own sections in front.
const QByteArray twoLines = "0\nSECTION\n2\nENTITIES\n"
                            "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n0\n"
                            "0\nLINE\n10\n0\n20\n5\n11\n1\n21\n5\n0\nENDSEC\n0\nEOF\n";
// Four lines laid end to end, (0,0) to (2,0) to (2,1) to (0,1) and back to the start. The reader
// has to join them into one closed 2 × 1 contour, which the test sees as a single item.
const QByteArray squareOfLines = "0\nSECTION\n2\nENTITIES\n"
                                 "0\nLINE\n10\n0\n20\n0\n11\n2\n21\n0\n"
                                 "0\nLINE\n10\n2\n20\n0\n11\n2\n21\n1\n"
                                 "0\nLINE\n10\n2\n20\n1\n11\n0\n21\n1\n"
                                 "0\nLINE\n10\n0\n20\n1\n11\n0\n21\n0\n0\nENDSEC\n0\nEOF\n";

// Each test starts with an empty document and a folder of its own. The counters in feedback add up
// over a whole test, so later expectations include the alerts and beeps of earlier imports.
class ImporterTest : public ::testing::Test {
protected:
    // The undo stack is emptied so that undoCount and canUndo speak only of what the test imports.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Geometry::resetShared();
        doc.undoManager()->removeAllActions();
    }
    // The name matters as much as the bytes: the tests rely on its extension to select a reader
    // and on its base name to title a group.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        put(path, bytes);
        return path;
    }
    // Closes the undo group after the import, so the tests look at a finished undo step. Tests
    // that call Importer directly have to close the group themselves.
    void import(const QString& path, std::optional<Point> at = std::nullopt) {
        Importer::importFile(path, doc, at);
        doc.undoManager()->closeGroup();
    }
    // Needs at least one item, so tests assert the size first. The reference is good only until
    // the item list changes; fetch it again after another import.
    const Item& last() const { return doc.drawing.items.last(); }
    // The document is as it was: nothing inserted, nothing to undo.
    void expectUnchanged() {
        // This checks for emptiness and does not compare with an earlier state, so it fits only
        // tests in which nothing has been placed yet.
        EXPECT_TRUE(doc.drawing.items.isEmpty());
        EXPECT_FALSE(doc.undoManager()->canUndo());
    }

    // Members are destroyed in reverse order: the document goes first, and the folder with its
    // files is removed last.
    QTemporaryDir dir;
    RecordingFeedback feedback;
    Document doc;
};

TEST_F(ImporterTest, OneDXFContourGoesToThePointAsItsOwnItem) {
    import(file("square.dxf", squareOfLines), Point(100, 100));
    // A single contour is placed directly, without a group around it; several contours get one, as
    // the next test shows.
    ASSERT_EQ(doc.drawing.items.size(), 1);
    EXPECT_EQ(last().name, "Shape 1");
    const Rect b = Geometry::shared().worldBounds(last());
    // The file spans y 0 to 1 upwards, which is -72 to 0 in the document before the move. The
    // point receives the top-left corner of the bounds, not the file's origin.
    EXPECT_NEAR(b.minX(), 100, 1e-9);
    EXPECT_NEAR(b.minY(), 100, 1e-9);
    // The document is in inches (no unit in the file): 2 × 1 inches.
    EXPECT_NEAR(b.width(), 144, 1e-9);
    // One inch is 72 points, so the sides are 2 × 72 = 144 and 1 × 72 = 72.
    EXPECT_NEAR(b.height(), 72, 1e-9);
    EXPECT_EQ(doc.undoManager()->undoActionName(), "Import");
    // Inserting and moving to the point must be undone together, hence exactly one step.
    EXPECT_EQ(doc.undoManager()->undoCount(), 1);
    EXPECT_EQ(doc.selection(), QList<Uuid>{last().id});
    EXPECT_EQ(feedback.alerts, 0);
}

TEST_F(ImporterTest, SeveralDXFContoursAreGroupedUnderTheFileName) {
    doc.drawing.unit = Unit::mm;
    import(file("Logo.DXF", twoLines));
    ASSERT_EQ(doc.drawing.items.size(), 1);
    const Item& group = last();
    // The group takes the file name without its extension, and the upper-case extension is still
    // recognised as DXF.
    EXPECT_EQ(group.name, "Logo");
    ASSERT_TRUE(group.kind.isGroup());
    const QList<Item>& children = *group.kind.asGroup();
    ASSERT_EQ(children.size(), 2);
    // Open contours are named "Line" and numbered from 1, while the closed square above became
    // "Shape 1".
    EXPECT_EQ(children[0].name, "Line 1");
    EXPECT_EQ(children[1].name, "Line 2");
    // The group adds no transform or paint of its own, so the children alone decide where and how
    // the art is drawn.
    EXPECT_TRUE(group.transform.isIdentity());
    EXPECT_FALSE(group.fill);
    EXPECT_FALSE(group.stroke);
    EXPECT_EQ(group.strokeWidth, 1);
    EXPECT_EQ(group.opacity, 1);
    EXPECT_FALSE(group.cornerRadius);
    // Without a point the content keeps its own coordinates, in the
    // document's unit: y up in the file is y down here.
    EXPECT_NEAR(children[1].kind.asPath()->first().nodes[0].p.y, -5 * 72 / 25.4, 1e-9);
    EXPECT_EQ(doc.selection(), QList<Uuid>{group.id});
}

TEST_F(ImporterTest, EmptyOrUnreadableDXF) {
    import(file("empty.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n"));
    // A readable file without entities only beeps; an alert is kept for files that cannot be read.
    EXPECT_EQ(feedback.beeps, 1);
    EXPECT_EQ(feedback.alerts, 0);
    expectUnchanged();

    // From AutoCAD 2007 on a DXF file is UTF-8: one that is not cannot be read.
    import(file("latin1.dxf", QByteArray("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1021\n"
                                         "0\nENDSEC\n999\nCaf\xe9\n") +
                                  twoLines));
    // In UTF-8 the byte E9 opens a three-byte sequence, which the line feed after it cannot
    // continue, so decoding fails although the geometry behind it is sound.
    EXPECT_EQ(feedback.alerts, 1);
    EXPECT_EQ(feedback.lastAlertTitle, "Could not import latin1.dxf");
    EXPECT_TRUE(feedback.lastAlertMessage.contains("text encoding"));
    // The two lines that follow the bad comment must not be placed either: a decoding failure
    // refuses the whole file.
    expectUnchanged();
}

TEST_F(ImporterTest, DXFBeforeAutoCAD2007IsReadInItsCodePage) {
    // A layer named in code page 1252, as CAD programs write it before
    // AutoCAD 2007: the geometry comes in.
    import(file("plan.dxf", QByteArray("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n"
                                       "9\n$DWGCODEPAGE\n3\nANSI_1252\n0\nENDSEC\n"
                                       "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n"
                                       "2\nMa\xdf \xd8 20\xb0\n70\n0\n0\nENDTAB\n0\nENDSEC\n") +
                                twoLines));
    EXPECT_EQ(feedback.alerts, 0);
    ASSERT_EQ(doc.drawing.items.size(), 1);
    // The header and layer table add no items; the group holds just the two lines.
    EXPECT_EQ(last().kind.asGroup()->size(), 2);
    // A file that names neither version nor code page is UTF-8 when it can
    // be, else in the default code page.
    import(file("latin1.dxf", QByteArray("999\nCaf\xe9\n") + twoLines));
    EXPECT_EQ(feedback.alerts, 0);
    // Counts top-level items: the group from plan.dxf and a second one from latin1.dxf.
    EXPECT_EQ(doc.drawing.items.size(), 2);
}

// Byte 0x85 decodes to the line break NEL in ISO 8859-1 (and in Latin-1,
// the fallback of a page Qt cannot decode): inside a layer name it must not
// shift the pairs after it, so the line and the circle come in as with
// code page 1252, where the byte is "…".
TEST_F(ImporterTest, DXFGeometryReadsTheSameWhateverTheCodePage) {
    doc.drawing.unit = Unit::mm;
    for (const char* page : {"ANSI_1252", "ISO8859-1", "ANSI_99999"}) {
        SCOPED_TRACE(page);
        // Each pass places one group, so the list is emptied for the size check below to hold on
        // the second and third pass.
        doc.drawing.items.clear();
        import(
            file("plan.dxf",
                 QByteArray("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\n") +
                     page +
                     "\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n"
                     "2\nPlan\x85\n70\n0\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                     "0\nLINE\n8\nPlan\x85\n10\n1\n20\n2\n11\n3\n21\n4\n"
                     "0\nCIRCLE\n8\nPlan\x85\n10\n30\n20\n5\n40\n10\n0\nENDSEC\n0\nEOF\n"));
        EXPECT_EQ(feedback.alerts, 0);
        ASSERT_EQ(doc.drawing.items.size(), 1);
        const QList<Item>* children = last().kind.asGroup();
        // asGroup gives a pointer that is null for other kinds, so it is checked before it is
        // used.
        ASSERT_TRUE(children);
        ASSERT_EQ(children->size(), 2);
        // Points per millimetre, about 2.835.
        const double mm = 72 / 25.4;
        const SubPath& line = (*children)[0].kind.asPath()->first();
        ASSERT_EQ(line.nodes.size(), 2);
        // The line runs from (1,2) to (3,4) in the file. One coordinate of each end is checked,
        // because a shifted code and value pair would lose or misplace them; y changes sign, so 4
        // becomes -4 mm.
        EXPECT_NEAR(line.nodes[0].p.x, 1 * mm, 1e-9);
        EXPECT_NEAR(line.nodes[1].p.y, -4 * mm, 1e-9);
        const Rect circle = Geometry::shared().worldBounds((*children)[1]);
        EXPECT_NEAR(circle.midX(), 30 * mm, 1e-9);
        // The radius is 10 in the file, so the width is 20 mm.
        EXPECT_NEAR(circle.width(), 20 * mm, 1e-9);
    }
}

// A zero-radius arc 3 km away draws nothing: the circle goes to the point
// asked for, not 8.5e6 pt from it.
TEST_F(ImporterTest, DXFEntitiesThatDrawNothingDoNotMoveThePlacedArt) {
    doc.drawing.unit = Unit::mm;
    import(file("ring.dxf", "0\nSECTION\n2\nENTITIES\n0\nARC\n10\n3000000\n20\n0\n40\n0\n50\n0\n"
                            "51\n90\n0\nCIRCLE\n10\n30\n20\n5\n40\n10\n0\nENDSEC\n0\nEOF\n"),
           Point(100, 100));
    // One item and not a group: the arc must not count as a second contour, nor take the number 1
    // in the name.
    ASSERT_EQ(doc.drawing.items.size(), 1);
    EXPECT_EQ(last().name, "Shape 1");
    const Rect b = Geometry::shared().worldBounds(last());
    EXPECT_NEAR(b.minX(), 100, 1e-9);
    EXPECT_NEAR(b.minY(), 100, 1e-9);
    // The diameter is 20 mm, about 56.7 points. An arc still counted in the bounds would make the
    // width millions of points.
    EXPECT_NEAR(b.width(), 20 * 72 / 25.4, 1e-9);
}

TEST_F(ImporterTest, OurOwnDXFComesBackAtItsSize) {
    Item circle;
    circle.kind = Kind::ellipse(90, 90);
    circle.fill = RGBA{1, 0, 0, 1};
    doc.drawing.unit = Unit::mm;
    import(file("circle.dxf", Export::dxf({circle}, Unit::mm).toUtf8()), Point(10, 20));
    ASSERT_EQ(doc.drawing.items.size(), 1);
    const Rect b = Geometry::shared().worldBounds(last());
    // The size has a looser tolerance than the position because the export replaces curves by
    // arcs. The position stays exact, since the move is measured from the bounds of what was read
    // back.
    EXPECT_NEAR(b.width(), 90, 0.05);
    EXPECT_NEAR(b.minX(), 10, 1e-9);
    EXPECT_NEAR(b.minY(), 20, 1e-9);
}

TEST_F(ImporterTest, DocumentFilesGiveTheirItemsWithNewIds) {
    Drawing other;
    for (int k = 0; k < 3; ++k) {
        Item item;
        item.name = QStringLiteral("piece %1").arg(k);
        item.kind = Kind::rect(10, 10);
        item.transform = AffineTransform::translation(20 * k, 0);
        other.items.append(item);
    }
    // Only items are taken from a placed document; this extra board must not reach the target,
    // which the board count below checks.
    other.boards.append(Board{Uuid::create(), "Extra", Rect(0, 0, 50, 50), RGBA{1, 1, 1, 1}});
    // Taken before the import, so the test does not depend on how many boards a new document has.
    const int boardsBefore = int(doc.drawing.boards.size());
    import(file("Stickers.kestrova", DocumentFormat::writeDrawing(other)));
    ASSERT_EQ(doc.drawing.items.size(), 1);
    EXPECT_EQ(last().name, "Stickers");
    const QList<Item>& copies = *last().kind.asGroup();
    ASSERT_EQ(copies.size(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(copies[k].name, other.items[k].name);
        // Fresh ids keep the copies distinct from their originals, for example when the same file
        // is placed twice; name and kind are carried over.
        EXPECT_NE(copies[k].id, other.items[k].id);
        EXPECT_EQ(copies[k].kind, other.items[k].kind);
    }
    EXPECT_EQ(doc.drawing.boards.size(), boardsBefore);
    EXPECT_EQ(doc.drawing.unit, Unit::inch);

    import(file("broken.kestrova", "{\"items\": [{\"kind\": 3}]}"));
    // The kind is a number where an item's kind is expected, so the file is refused with an alert.
    // The one item still there is the group placed before.
    EXPECT_EQ(feedback.alerts, 1);
    EXPECT_EQ(feedback.lastAlertTitle, "Could not import broken.kestrova");
    EXPECT_EQ(doc.drawing.items.size(), 1);
}

TEST_F(ImporterTest, LargePictureIsScaledAndKeepsItsBytes) {
    const QByteArray png = encoded(picture(1000, 500), "png");
    import(file("photo.png", png));
    ASSERT_EQ(doc.drawing.items.size(), 1);
    const Item& item = last();
    EXPECT_EQ(item.name, "Image");
    EXPECT_EQ(item.opacity, 0.6);
    ASSERT_TRUE(item.kind.isImage());
    // The longer side is brought down to 432 points and the other follows: 1000 × 500 times 0.432
    // gives 432 × 216.
    EXPECT_EQ(item.kind.asImage()->width, 432);
    EXPECT_EQ(item.kind.asImage()->height, 216);
    // Only the placed size shrinks. The PNG bytes are stored as they came, with all their pixels.
    EXPECT_EQ(item.kind.asImage()->data, png);
    // Without a point a picture goes to (36, 36), unlike DXF contours, which keep their own
    // coordinates.
    EXPECT_EQ(item.transform, AffineTransform::translation(36, 36));
    EXPECT_FALSE(item.fill);
    EXPECT_FALSE(item.stroke);
    EXPECT_EQ(item.strokeWidth, 1);
    EXPECT_FALSE(item.evenOdd);
    EXPECT_EQ(doc.undoManager()->undoActionName(), "Place Image");
    EXPECT_EQ(doc.selection(), QList<Uuid>{item.id});

    // A point puts the picture's own corner there.
    import(file("tall.jpeg", encoded(picture(200, 900), "jpeg")), Point(5, 7));
    EXPECT_EQ(last().transform, AffineTransform::translation(5, 7));
    // Here the height is the longer side: 900 × 0.48 = 432, and the width becomes 200 × 0.48 = 96.
    EXPECT_EQ(last().kind.asImage()->width, 96);
    EXPECT_EQ(last().kind.asImage()->height, 432);
}

TEST_F(ImporterTest, PhonePhotosArePlacedUpright) {
    // Stored 600 × 400 with orientation 6, as phones store portrait photos:
    // placed 288 × 432 as every viewer shows it, its bytes kept as they are.
    const QByteArray jpeg = testing::orientedJpeg(testing::quarteredPicture(600, 400), 6);
    import(file("portrait.jpg", jpeg));
    ASSERT_EQ(doc.drawing.items.size(), 1);
    const ImageSpec* image = last().kind.asImage();
    ASSERT_TRUE(image);
    // Orientation 6 turns the picture by a quarter, so 600 × 400 is shown as 400 × 600. Scaling by
    // 432 / 600 = 0.72 gives 288 × 432; ignoring the orientation would give 432 × 288.
    EXPECT_EQ(image->width, 288);
    EXPECT_EQ(image->height, 432);
    // The orientation is still inside the stored bytes, so whatever draws them has to apply it.
    EXPECT_EQ(image->data, jpeg);
}

TEST_F(ImporterTest, OtherPictureFormatsAreStoredAsPNG) {
    // GIF (Qt reads it but cannot write it, hence a fixture) and BMP with
    // Qt itself; TIFF and WebP from the image-format plugins the setup
    // installs.
    QList<std::pair<QString, QByteArray>> files = {
        {"picture.gif", contents(KESTROVA_FIXTURES_DIR "/pictures/two-colours-300x200.gif")}};
    for (const char* format : {"bmp", "tiff", "webp"})
        files.append({QStringLiteral("picture.") + format, encoded(picture(300, 200), format)});
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name.toStdString());
        import(file(name, bytes));
        // Items pile up over the loop, so only emptiness is checked and last() picks the newest. A
        // failed import after the first pass would show in the alert count.
        ASSERT_FALSE(doc.drawing.items.isEmpty());
        ASSERT_TRUE(last().kind.isImage());
        const ImageSpec& stored = *last().kind.asImage();
        // The eight signature bytes of a PNG file. None of them is zero, so the plain string
        // literal can be compared whole.
        EXPECT_TRUE(stored.data.startsWith("\x89PNG\r\n\x1a\n"));
        // Both sides are below the 432 limit, and smaller pictures are not enlarged.
        EXPECT_EQ(stored.width, 300);
        EXPECT_EQ(stored.height, 200);
        // Compared with the decoded source file rather than the painted colour, so a lossy encoder
        // cannot fail the test; only the conversion to PNG is judged.
        EXPECT_EQ(QImage::fromData(stored.data).pixel(50, 50),
                  QImage::fromData(bytes).pixel(50, 50));
    }
    EXPECT_EQ(feedback.alerts, 0);
}

TEST_F(ImporterTest, FilesThatAreNoPictureShowTheCorruptFileAlert) {
    import(file("notes.txt", "shopping list"));
    EXPECT_EQ(feedback.alerts, 1);
    EXPECT_EQ(feedback.lastAlertTitle, "Could not import notes.txt");
    EXPECT_EQ(feedback.lastAlertMessage,
              QString::fromUtf8("The file \u201Cnotes.txt\u201D couldn\u2019t be opened because it "
                                "isn\u2019t in the correct format."));
    expectUnchanged();

    import(dir.filePath("missing.png"));
    // The path is built without file(), so nothing exists there. The message then names the
    // missing file instead of a wrong format.
    EXPECT_EQ(feedback.alerts, 2);
    EXPECT_EQ(feedback.lastAlertTitle, "Could not import missing.png");
    EXPECT_TRUE(feedback.lastAlertMessage.contains("no such file"));

    // A picture that claims more pixels than may be decoded.
    QByteArray bomb = encoded(picture(2, 2), "bmp");
    // 60000 × 60000 is 3.6 billion pixels, over 14 GB at four bytes each, claimed by a file of a
    // few dozen bytes.
    const qint32 side = 60000;
    // A BMP keeps its width at byte 18 and its height at byte 22, each as a 32-bit little-endian
    // number. The copy writes them in the machine's own byte order, so it relies on a
    // little-endian host.
    std::memcpy(bomb.data() + 18, &side, 4);
    std::memcpy(bomb.data() + 22, &side, 4);
    import(file("bomb.bmp", bomb));
    EXPECT_EQ(feedback.alerts, 3);
    expectUnchanged();
}

TEST_F(ImporterTest, SVGFilesGoToTheSVGReader) {
    // Upper-case extensions count; whatever the reader makes is placed.
    import(file("LOGO.SVG", "<svg xmlns='http://www.w3.org/2000/svg'><rect id='badge' "
                            "width='10' height='10'/></svg>"));
    import(file("broken.svg", "<svg><rect"));
    // Only the absence of alerts is checked. Even the file cut off inside a tag raises none, in
    // contrast to the refusals in the next test.
    EXPECT_EQ(feedback.alerts, 0);
}

TEST_F(ImporterTest, RefusedSVGSaysWhyAndPlacesNothing) {
    // Each refused file also holds this drawable rectangle, placed ahead of the offending part, so
    // expectUnchanged shows that nothing read before the refusal is kept.
    const std::string shape = "<rect width='10' height='10'/>";
    std::string deep = "<svg xmlns='http://www.w3.org/2000/svg'>" + shape;
    // 600 nested groups go past the depth of 512; the closing tags below keep the file
    // well-formed, so depth is the only reason to refuse it.
    for (int k = 0; k < 600; ++k)
        deep += "<g>";
    deep += shape;
    for (int k = 0; k < 600; ++k)
        deep += "</g>";
    deep += "</svg>";
    std::string manyAttributes = "<svg xmlns='http://www.w3.org/2000/svg'>" + shape + "<rect";
    // The names a0 to a299 all differ, because a repeated attribute would already be an XML error.
    // 300 is over the limit of 256.
    for (int k = 0; k < 300; ++k)
        manyAttributes += " a" + std::to_string(k) + "='1'";
    manyAttributes += "/></svg>";
    // The declared length of 2000 characters breaks the limit of 1024, although the entity is used
    // only once.
    const std::string bigEntity = "<!DOCTYPE svg [<!ENTITY e '" + std::string(2000, 'x') +
                                  "'>]><svg xmlns='http://www.w3.org/2000/svg'>" + shape +
                                  "<text>&e;</text></svg>";
    // At 1000 characters this entity passes the length limit. Its 20000 uses would expand to 20
    // million characters, so the total is what breaks the limit.
    std::string manyReferences = "<!DOCTYPE svg [<!ENTITY e '" + std::string(1000, 'x') +
                                 "'>]><svg xmlns='http://www.w3.org/2000/svg'>" + shape + "<desc>";
    for (int k = 0; k < 20000; ++k)
        manyReferences += "&e;";
    manyReferences += "</desc></svg>";
    const struct {
        const char* name;
        std::string svg;
        const char* why;
    } cases[] = {
        {"deep.svg", deep, "it nests elements more than 512 deep"},
        {"attributes.svg", manyAttributes, "it has an element with more than 256 attributes"},
        {"entity.svg", bigEntity, "it declares an entity longer than 1024 characters"},
        {"references.svg", manyReferences, "its entities would expand to more than 16 MB of text"},
    };
    int alerts = 0;
    for (const auto& c : cases) {
        import(file(c.name, QByteArray::fromStdString(c.svg)));
        // The expected count rises by one per file: every refusal gives exactly one alert.
        EXPECT_EQ(feedback.alerts, ++alerts) << c.name;
        EXPECT_EQ(feedback.beeps, 0) << c.name;
        EXPECT_EQ(feedback.lastAlertTitle, QStringLiteral("Could not import ") + c.name);
        EXPECT_EQ(feedback.lastAlertMessage, QStringLiteral("The file \u201C") + c.name +
                                                 QStringLiteral("\u201D could not be imported: ") +
                                                 c.why + ".");
        expectUnchanged();
    }
}

TEST_F(ImporterTest, SVGItemsWithTransformsBeyondTheRangeAreLeftOutWithAMessage) {
    import(file("huge.svg", "<svg><g transform='matrix(1e300 0 0 1e300 0 0)'><text>Hi</text></g>"
                            "<rect width='10' height='10'/></svg>"));
    // The rectangle is placed although its neighbour is dropped: one item out of range does not
    // refuse the file.
    ASSERT_EQ(doc.drawing.items.size(), 1);
    EXPECT_TRUE(last().kind.isPath());
    // One alert sums up the items left out, and it comes although the import as a whole succeeded.
    EXPECT_EQ(feedback.alerts, 1);
    EXPECT_EQ(feedback.lastAlertTitle, "Some items of huge.svg were left out");
    EXPECT_EQ(feedback.lastAlertMessage, "1 item was left out: its transform would place it "
                                         "beyond the drawing\u2019s range or flatten it.");
}

TEST_F(ImporterTest, LongSVGTextIsPlacedCutWithAMessage) {
    // 5000 characters over the limit for one text make 15000, still under the 20000 for the file,
    // so only the limit per text is at work.
    const std::string words(std::size_t(SVGImport::maxTextCharacters) + 5000, 'w');
    import(file("long.svg", QByteArray::fromStdString("<svg><text>" + words + "</text></svg>")));
    ASSERT_EQ(doc.drawing.items.size(), 1);
    EXPECT_EQ(last().kind.asText()->string.size(), SVGImport::maxTextCharacters);
    EXPECT_EQ(feedback.alerts, 1);
    EXPECT_EQ(feedback.lastAlertTitle, "Some text of long.svg was shortened");
    EXPECT_EQ(feedback.lastAlertMessage,
              "Texts longer than 10000 characters were cut to their first 10000 characters, and "
              "a file brings at most 20000 characters of text.");
}

// Many long texts: all of them together are cut at the file's budget, the
// last one partly, with the same message.
TEST_F(ImporterTest, TextHeavySVGIsCutAtTheFileBudgetWithAMessage) {
    // Each text stays below the limit of 10000 for a single text, so any cut comes from the file's
    // total.
    const std::string words(4500, 'w');
    std::string svg = "<svg>";
    for (int k = 0; k < 36; ++k)
        svg += "<text y='" + std::to_string(20 * k) + "'>" + words + "</text>";
    import(file("heavy.svg", QByteArray::fromStdString(svg + "</svg>")));
    ASSERT_EQ(doc.drawing.items.size(), 1);
    const QList<Item>& texts = *last().kind.asGroup();
    // Four whole texts use 4 × 4500 = 18000 characters and the fifth gets the remaining 2000. The
    // other 31 are not placed, not even as empty items.
    ASSERT_EQ(texts.size(), 5);
    qsizetype characters = 0;
    for (const Item& text : texts)
        characters += text.kind.asText()->string.size();
    EXPECT_EQ(characters, SVGImport::maxDocumentTextCharacters);
    EXPECT_EQ(feedback.alerts, 1);
    EXPECT_EQ(feedback.lastAlertTitle, "Some text of heavy.svg was shortened");
}

TEST_F(ImporterTest, PlaceNamesMovesAndGroups) {
    Item unnamed;
    unnamed.kind = Kind::rect(10, 20);
    unnamed.transform = AffineTransform::translation(-5, -5);
    // The rectangle starts at its own origin, so putting its corner on the point gives a
    // translation of exactly (50, 60); the old offset of -5 is replaced, not added.
    Importer::place({unnamed}, "file", doc, Point(50, 60));
    doc.undoManager()->closeGroup();
    ASSERT_EQ(doc.drawing.items.size(), 1);
    // An item without a name takes the title passed in, while "Rect" below keeps its own.
    EXPECT_EQ(last().name, "file");
    EXPECT_EQ(last().transform, AffineTransform::translation(50, 60));

    // A point that is not finite is no point at all.
    Item named = unnamed;
    named.name = "Rect";
    // No such file exists, so this call places nothing whatever the point is; the second item
    // comes from the place call after it.
    Importer::importFile(dir.filePath("none"), doc, Point(NAN, 0));
    Importer::place({named}, "file", doc, Point(INFINITY, 0));
    doc.undoManager()->closeGroup();
    EXPECT_EQ(last().name, "Rect");
    // An infinite coordinate counts as no point, so the item stays at -5, -5 instead of getting a
    // transform that is not finite.
    EXPECT_EQ(last().transform, unnamed.transform);

    // An empty list beeps and inserts nothing, so the count stays at the two items placed before.
    Importer::place({}, "file", doc, std::nullopt);
    EXPECT_EQ(feedback.beeps, 1);
    EXPECT_EQ(doc.drawing.items.size(), 2);
}

} // namespace
} // namespace kestrova
