/*
 * Takes drawings through saving, opening, reverting and recovery after a lost session, and checks
 * both the content and what the user is told. Most tests drive a DocumentController on files under
 * the fixture's path, while one calls Document's own data() and read() directly. The usual path is
 * an edit through change(), a save, then an open or revert whose drawing must equal the one that
 * went in. Failures must leave the open drawing or the earlier file as it was and raise an alert
 * naming the file.
 */
#include "document/Document.h"

#include "platform/DocumentController.h"
#include "platform/Feedback.h"
#include "platform/NotificationCenter.h"
#include "support/ControllerFixture.h"
#include "support/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace kestrova;
using kestrova::testing::contents;
using kestrova::testing::put;

namespace {

// Covers what a plain drawing would not: a name with a slash and a non-ASCII letter, a fractional
// colour, a curved node and a transformed item inside a group. Items get fresh ids on
// construction, so a test that compares results must keep one drawing rather than call this twice.
Drawing sampleDrawing() {
    Drawing d;
    d.unit = Unit::mm;
    Item path;
    path.name = QStringLiteral("Star / \u00E9");
    // The middle node has control points (8, -2) and (12, 2) on either side of (10, 0), so curve
    // data has to survive the file as well as corner positions.
    path.kind = Kind::path({SubPath{
        {PathNode::corner({0, 0}), PathNode({10, 0}, {8, -2}, {12, 2}), PathNode::corner({5, 9})},
        true}});
    path.fill = RGBA{1, 0, 0.5, 1};
    path.strokeWidth = 1.5;
    Item inner;
    inner.name = QStringLiteral("Inner");
    inner.kind = Kind::ellipse(20, 10);
    inner.transform = AffineTransform::translation(3, 4);
    Item group;
    group.name = QStringLiteral("Group");
    group.kind = Kind::group({inner});
    d.items = {path, group};
    return d;
}

// The cast is unchecked and the pointer is dereferenced at once. It holds because the controllers
// in these tests create Document objects.
Document& doc(DocumentBase* base) {
    return *static_cast<Document*>(base);
}

using Fixture = kestrova::testing::ControllerFixture<Document>;

// Counts posts from the moment it is built, and from the given document alone. The callbacks
// capture this, so an instance must stay where it was constructed.
struct Posts {
    int drawing = 0, selection = 0;
    ObserverToken a, b;
    explicit Posts(const Document& d)
        : a(Notifications::drawingChanged, &d, [this](const Notification&) { ++drawing; }),
          b(Notifications::selectionChanged, &d, [this](const Notification&) { ++selection; }) {}
};

} // namespace

TEST(DocumentFile, RoundTripThroughTheDocumentLayer) {
    Fixture f;
    Document& d = doc(f.controller.newDocument());
    const Drawing content = sampleDrawing();
    d.change("Paste", [&](Drawing& dr) { dr = content; });
    ASSERT_TRUE(f.controller.saveDocumentAs(d, f.path("art.kestrova")));
    const QByteArray bytes = contents(f.path("art.kestrova"));
    // Pins the compact form: one line holding an object, so indented output would fail here.
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_TRUE(bytes.startsWith('{'));

    Fixture g; // another session
    DocumentBase* opened = g.controller.openDocument(f.path("art.kestrova"));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(doc(opened).drawing, content);
    // Loading is not an edit, so the opened document starts unmodified and with an empty history.
    EXPECT_FALSE(opened->isEdited());
    EXPECT_FALSE(opened->undoManager()->canUndo());
}

TEST(DocumentFile, ReadingReplacesTheDrawingAndNothingElse) {
    Document source;
    source.drawing = sampleDrawing();
    const QByteArray bytes = source.data("kestrova");

    Document d;
    const Uuid stale = Uuid::create();
    // This id names no item in either drawing. That it is still selected after read() shows that
    // read() does not tidy the selection; reverting through the controller does.
    d.setSelection({stale});
    Posts posts(d);
    d.read(bytes, "kestrova");
    EXPECT_EQ(d.drawing, source.drawing);
    EXPECT_EQ(posts.drawing, 0);
    EXPECT_EQ(posts.selection, 0);
    EXPECT_EQ(d.selection(), QList<Uuid>{stale});
    EXPECT_FALSE(d.undoManager()->canUndo());
    EXPECT_FALSE(d.isEdited());
}

TEST(DocumentFile, BadFilesAreReportedByNameAndLeaveTheDocumentAlone) {
    Fixture f;
    Document source;
    source.drawing = sampleDrawing();
    const QByteArray good = source.data("kestrova");
    // The last two are balanced brackets but not an object. The deep one nests 100000 arrays, so a
    // parser that recurses without a limit could run out of stack instead of reporting an error.
    const std::vector<std::pair<QString, QByteArray>> files{
        {"truncated.kestrova", good.left(good.size() / 2)},
        {"text.kestrova", "Dear diary"},
        {"empty.kestrova", ""},
        {"array.kestrova", "[1, 2, 3]"},
        {"deep.kestrova", QByteArray(100000, '[') + QByteArray(100000, ']')},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name.toStdString());
        put(f.path(name), bytes);
        EXPECT_EQ(f.controller.openDocument(f.path(name)), nullptr);
        EXPECT_EQ(f.feedback.lastAlertTitle,
                  QStringLiteral("The document \u201C%1\u201D could not be opened.").arg(name));
        EXPECT_FALSE(f.feedback.lastAlertMessage.isEmpty());
    }
    EXPECT_TRUE(f.controller.documents().empty());

    // Reverting to a file damaged meanwhile.
    Document& d = doc(f.controller.newDocument());
    d.change("Paste", [&](Drawing& dr) { dr = source.drawing; });
    ASSERT_TRUE(f.controller.saveDocumentAs(d, f.path("mine.kestrova")));
    // The first ten bytes of a good file replace the saved one behind the open document's back, so
    // the revert has to fail while reading.
    put(f.path("mine.kestrova"), good.left(10));
    const Drawing before = d.drawing;
    EXPECT_FALSE(f.controller.revertDocument(d));
    EXPECT_EQ(d.drawing, before);
}

TEST(DocumentFile, AFailedWriteKeepsThePreviousFile) {
    Fixture f;
    Document& d = doc(f.controller.newDocument());
    d.change("Paste", [](Drawing& dr) { dr = sampleDrawing(); });
    ASSERT_TRUE(f.controller.saveDocumentAs(d, f.path("art.kestrova")));
    const QByteArray saved = contents(f.path("art.kestrova"));

    // Infinity is a value the file writer refuses, which makes the save fail without touching the
    // disk or its permissions.
    d.change("Grid", [](Drawing& dr) { dr.gridSize = std::numeric_limits<double>::infinity(); });
    EXPECT_FALSE(f.controller.saveDocument(d));
    EXPECT_EQ(f.feedback.lastAlertTitle,
              "The document \u201Cart.kestrova\u201D could not be saved.");
    EXPECT_EQ(contents(f.path("art.kestrova")), saved);
    // The grid change never reached the file, so the document must still count as edited.
    EXPECT_TRUE(d.isEdited());
}

TEST(DocumentFile, RevertShowsTheFileToOpenViews) {
    Fixture f;
    Document source;
    source.drawing = sampleDrawing();
    put(f.path("art.kestrova"), source.data("kestrova"));
    Document& d = doc(f.controller.openDocument(f.path("art.kestrova")));
    const Uuid kept = d.drawing.items[0].id;
    const Item added;
    d.change("Add", [&](Drawing& dr) { dr.items.append(added); });
    d.setSelection({added.id, kept});
    // The file now holds the added item too. The revert below must therefore bring back the
    // content as opened, not just reread what is on disk.
    f.controller.autosaveAll(); // written in place

    // Created after the edits above, so the counts cover the revert alone.
    Posts posts(d);
    ASSERT_TRUE(f.controller.revertDocument(d));
    EXPECT_EQ(d.drawing, source.drawing);
    EXPECT_EQ(d.selection(), QList<Uuid>{kept}); // the added item is gone
    EXPECT_EQ(posts.drawing, 1);
    EXPECT_EQ(posts.selection, 1);
    EXPECT_FALSE(d.undoManager()->canUndo());
    EXPECT_FALSE(d.isEdited());
}

TEST(DocumentFile, UntitledDrawingIsRestoredAfterACrash) {
    QTemporaryDir dir;
    // Both controllers use the same options, which is how the second one finds what the first
    // autosaved.
    const DocumentControllerOptions options = kestrova::testing::controllerOptions(dir);
    auto factory = [] { return std::make_unique<Document>(); };
    const Drawing content = sampleDrawing();
    {
        DocumentController session(factory, options);
        Document& d = doc(session.newDocument());
        d.change("Paste", [&](Drawing& dr) { dr = content; });
        // The drawing is never saved under a name. Leaving this scope ends the session with the
        // autosaved copy as its only trace.
        session.autosaveAll();
    }
    DocumentController next(factory, options);
    const QStringList offered = next.autosavedUntitledDocuments();
    ASSERT_EQ(offered.size(), 1);
    DocumentBase* restored = next.restoreAutosavedDocument(offered[0]);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(doc(restored).drawing, content);
    // Restored work still has no file of its own, so it must count as unsaved and have an empty
    // path.
    EXPECT_TRUE(restored->isEdited());
    EXPECT_TRUE(restored->filePath().isEmpty());
}
