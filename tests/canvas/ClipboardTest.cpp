// The canvas's edit commands on the system clipboard (offscreen): copying
// in both formats, pasting items, SVG inside text and pictures, paste in
// place, text-mode commands, select all, duplicate, validation, and drops
// of files and image data.

#include "TextEditSupport.h"

#include "canvas/Clipboard.h"
#include "io/svg/SVGImport.h"
#include "model/DocumentFormat.h"
#include "platform/Feedback.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

namespace kestrova::test {
namespace {

// Runs the canvas's edit commands against the real clipboard object and sends it drop events, then
// checks the drawing, the selection, the undo name and the clipboard's contents. Data goes in
// through `put` or `setText`, a command such as `pasteItems` reads it, and the result is found
// through the selection the command leaves. The clipboard is shared by the whole process, so it is
// emptied before each test. Fonts and geometry are shared too: the fixture replaces both while no
// canvas exists, and only then makes the canvas. At the unit viewport set there, view and world
// points are equal.
class ClipboardTest : public TextEditTest {
protected:
    void SetUp() override {
        TextEditTest::SetUp();
        // A catalogue that also lists the chat reply's family; its file holds
        // Roboto's outlines so that its text has bounds.
        canvas.reset();
        FontStore::Config config = emptyConfig(fontDir);
        config.shippedCatalog = fontDir.filePath("fonts.json");
        ASSERT_TRUE(
            writeAll(config.shippedCatalog, compactCatalog({{"Roboto", "Sans Serif", {"400"}},
                                                            {"Bebas Neue", "Display", {"400"}}})));
        config.cssBase = cssBase;
        auto store = std::make_unique<FontStore>(config);
        // Both font files are on disk before the store is made the shared one, so no text in these
        // tests has to wait for a download.
        for (const QString& family : {QStringLiteral("Roboto"), QStringLiteral("Bebas Neue")})
            ASSERT_TRUE(writeAll(store->fontFilePath(family, "400"), readAll(robotoRegular)));
        FontStore::setShared(std::move(store));
        // Geometry measured with the earlier store must not outlive it; the base class does the
        // same whenever it swaps stores.
        Geometry::resetShared();
        canvas = std::make_unique<CanvasView>(doc.get());
        canvas->resize(700, 500);
        canvas->setViewport(1, {0, 0});
        board()->clear();
    }

    static QClipboard* board() { return QGuiApplication::clipboard(); }
    // The clipboard takes ownership of the data, so callers allocate it with new, never delete it
    // and make a new object for each put.
    static void put(QMimeData* data) { board()->setMimeData(data); }
    QString undoName() const { return doc->undoManager()->undoActionName(); }
    // Adds two items that do not overlap and returns their ids in document order, bottom first.
    // Their widths, 50 and 30, tell them apart after a round trip that drops the ids.
    QList<Uuid> addTwo() {
        Item a = rect(100, 100, 50, 40, red), b = rect(200, 120, 30, 30, blue);
        add({a, b});
        // Closing the group keeps the setup apart from the command under test, whose undo name is
        // read afterwards.
        doc->undoManager()->closeGroup();
        return {a.id, b.id};
    }
    // Encodes a plain picture of the given pixel size in memory, so sizes after a paste or drop
    // can be worked out from the arguments.
    static QByteArray png(int w, int h) {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(Qt::green);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    QTemporaryDir fontDir;
};

TEST_F(ClipboardTest, CopyWritesItemsAndSVGInDocumentOrder) {
    const QList<Uuid> ids = addTwo();
    doc->setSelection({ids[1], ids[0]}); // selection order differs from document order
    canvas->copy();

    const QMimeData* data = board()->mimeData();
    ASSERT_TRUE(data->hasFormat(clipboard::itemsMimeType));
    ASSERT_TRUE(data->hasFormat(clipboard::svgMimeType));
    const QList<Item> items = DocumentFormat::readItems(data->data(clipboard::itemsMimeType));
    ASSERT_EQ(items.size(), 2);
    // The clipboard keeps the original ids; new ones are given when the items are pasted.
    EXPECT_EQ(items[0].id, ids[0]);
    EXPECT_EQ(items[1].id, ids[1]);
    // Another application reading the SVG gets the same two shapes.
    const QList<Item> art = SVGImport::read(data->data(clipboard::svgMimeType));
    ASSERT_EQ(art.size(), 2);
    EXPECT_NEAR(Geometry::shared().worldBounds(art[0]).width(), 50, 0.01);
    EXPECT_NEAR(Geometry::shared().worldBounds(art[1]).width(), 30, 0.01);
}

TEST_F(ClipboardTest, CopyWithNothingSelectedKeepsTheClipboard) {
    addTwo();
    // Any text will do, as long as a copy or cut that wrongly ran would replace it. The test
    // relies on `addTwo` leaving nothing selected.
    board()->setText("earlier");
    canvas->copy();
    canvas->cut();
    EXPECT_EQ(board()->text(), "earlier");
    EXPECT_EQ(doc->drawing.items.size(), 2);
}

TEST_F(ClipboardTest, PasteGivesNewIdsInPlaceWhenVisible) {
    const QList<Uuid> ids = addTwo();
    doc->setSelection(ids);
    canvas->copy();
    canvas->pasteItems(false);

    ASSERT_EQ(doc->drawing.items.size(), 4);
    EXPECT_EQ(undoName(), "Paste");
    const QList<Uuid> pasted = doc->selection();
    ASSERT_EQ(pasted.size(), 2);
    // The pasted selection is in the order of the originals, so index i pairs each copy with its
    // source.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(ids.contains(pasted[i]));
        const Item copy = *doc->drawing.find(pasted[i]);
        const Item original = *doc->drawing.find(ids[i]);
        EXPECT_EQ(Geometry::shared().worldBounds(copy), Geometry::shared().worldBounds(original));
    }
}

TEST_F(ClipboardTest, PasteCentresItemsOutOfViewAndPasteInPlaceKeepsThem) {
    // The canvas shows 700 by 500 points from (0, 0), so an item at 5000 is far outside the view.
    Item far = rect(5000, 5000, 100, 60, red);
    add({far});
    doc->setSelection({far.id});
    canvas->copy();

    canvas->pasteItems(false);
    // With the view's centre at (350, 250), the 100 by 60 item lands with its top left at (300,
    // 220). `value(0)` gives a default item if nothing is selected, so a failed paste fails the
    // checks instead of reading past the list.
    const Rect centred = Geometry::shared().worldBounds(doc->selectedItems().value(0));
    const Point c = canvas->visibleWorld().center();
    EXPECT_NEAR(centred.midX(), c.x, 1e-6);
    EXPECT_NEAR(centred.midY(), c.y, 1e-6);

    // The clipboard still holds the position copied first; the centred paste in between did not
    // alter it.
    canvas->pasteItems(true);
    const Rect inPlace = Geometry::shared().worldBounds(doc->selectedItems().value(0));
    EXPECT_EQ(inPlace, Geometry::shared().worldBounds(far));
    EXPECT_EQ(doc->drawing.items.size(), 3);
}

TEST_F(ClipboardTest, UndecodableItemsFallThroughAndAreNeverInserted) {
    struct Case {
        const char* name;
        QByteArray items;
        QByteArray svg;
        qsizetype added;
    };
    // The first three carry no SVG, so nothing is left to fall back on. The last one has broken
    // items next to a readable SVG, which is then imported as one item.
    const QList<Case> cases = {
        {"not JSON", "{{{", {}, 0},
        {"not an array", R"({"id":1})", {}, 0},
        {"wrong item", R"([{"kind":42}])", {}, 0},
        {"bad JSON, good SVG", "[", "<svg><rect width='10' height='10'/></svg>", 1},
    };
    for (const Case& c : cases) {
        // Counted afresh for each case, because items added by one case stay in the drawing for
        // the next.
        const qsizetype before = doc->drawing.items.size();
        auto* data = new QMimeData;
        data->setData(clipboard::itemsMimeType, c.items);
        if (!c.svg.isEmpty()) data->setData(clipboard::svgMimeType, c.svg);
        put(data);
        canvas->pasteItems(false);
        EXPECT_EQ(doc->drawing.items.size(), before + c.added) << c.name;
    }
}

// An item whose transform no edit could set is left out of the paste; the
// status line says so and the rest comes in.
TEST_F(ClipboardTest, PasteLeavesOutItemsWithTransformsBeyondTheRange) {
    // Has to exist before the paste, since it collects the beeps and status reasons given while it
    // is alive.
    RecordingFeedback feedback;
    Item huge = rect(100, 100, 50, 40, red), kept = rect(200, 120, 30, 30, blue);
    huge.transform = AffineTransform::scale(1e300, 1e300);
    auto* data = new QMimeData;
    // Written straight to the clipboard format: the huge transform never passes through the
    // document, so the paste is the first to judge it.
    data->setData(clipboard::itemsMimeType, DocumentFormat::writeItems({huge, kept}));
    put(data);
    canvas->pasteItems(true);
    ASSERT_EQ(doc->drawing.items.size(), 1);
    // Kinds are compared, not ids, because a paste gives new ids. The size 30 by 30 tells the kept
    // item from the 50 by 40 one.
    EXPECT_EQ(doc->drawing.items[0].kind, kept.kind);
    EXPECT_EQ(feedback.reasons, QStringList{"1 item was left out: its transform would place it "
                                            "beyond the drawing\u2019s range or flatten it."});
}

TEST_F(ClipboardTest, ChatReplyPastesAsOneEditableGroup) {
    QFile file(KESTROVA_FIXTURES_DIR "/clipboard/chat-reply.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString reply = QString::fromUtf8(file.readAll());
    // Guards the fixture: a changed file, for instance with converted line ends, fails here and
    // not in the geometry checks below.
    ASSERT_EQ(reply.size(), 360);
    addTwo();
    board()->setText(reply);
    const qsizetype n = doc->drawing.items.size();

    canvas->pasteItems(false);

    EXPECT_EQ(undoName(), "Import");
    // However many shapes the SVG holds, the drawing gains a single top-level item, the group.
    ASSERT_EQ(doc->drawing.items.size(), n + 1);
    const QList<Item> selected = doc->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    const Item& group = selected[0];
    EXPECT_EQ(group.name, "Pasted SVG");
    const QList<Item> children = group.kind.asGroup() ? *group.kind.asGroup() : QList<Item>();
    ASSERT_EQ(children.size(), 2);
    // Picks the first text and the first outline shape among the children, so the test does not
    // depend on which of them comes first.
    std::optional<Item> text, shape;
    for (const Item& child : children) {
        if (child.kind.isText() && !text) text = child;
        if ((child.kind.isRect() || child.kind.isEllipse() || child.kind.isPath()) && !shape)
            shape = child;
    }
    ASSERT_TRUE(text && shape);
    const Rect t = Geometry::shared().worldBounds(*text);
    const Rect s = Geometry::shared().worldBounds(*shape);
    EXPECT_NEAR(s.width(), 144, 0.5);
    EXPECT_EQ(text->kind.asText()->string, "Hi there");
    EXPECT_EQ(text->kind.asText()->family, "Bebas Neue");
    // The label has to sit inside its shape: nearly centred across, and between the top and bottom
    // edges. This needs real text bounds, which is why the family has a font file.
    EXPECT_LT(std::abs(t.midX() - s.midX()), 3);
    EXPECT_GT(t.minY(), s.minY());
    EXPECT_LT(t.maxY(), s.maxY());
    // Centred in the visible area.
    const Point c = canvas->visibleWorld().center();
    EXPECT_NEAR(s.midX(), c.x, 0.5);
    EXPECT_NEAR(s.midY(), c.y, 0.5);
}

TEST_F(ClipboardTest, PlainTextWithoutSVGChangesNothing) {
    RecordingFeedback feedback;
    addTwo();
    // The second string has both tags in the wrong order, so it holds no SVG. Neither string is
    // treated as a failed import, hence no beep.
    for (const QString& text : {QStringLiteral("just words"), QStringLiteral("</svg> then <svg")}) {
        board()->setText(text);
        canvas->pasteItems(false);
        EXPECT_EQ(doc->drawing.items.size(), 2) << text.toStdString();
    }
    EXPECT_EQ(feedback.beeps, 0);
    // An SVG without content beeps and adds nothing.
    board()->setText("<svg></svg>");
    canvas->pasteItems(false);
    EXPECT_EQ(doc->drawing.items.size(), 2);
    EXPECT_EQ(feedback.beeps, 1);
}

TEST_F(ClipboardTest, PicturePastesAsAFadedPNGNearTheTopLeft) {
    struct Case {
        const char* name;
        std::function<void(QMimeData&)> fill;
        double w, h;
    };
    // The picture 1000 wide is scaled to 432, and its height by the same 0.432 to 216. The one 100
    // wide is under that limit and keeps its size.
    const QList<Case> cases = {
        {"image", [](QMimeData& d) { d.setImageData(QImage(1000, 500, QImage::Format_RGB32)); },
         432, 216},
        {"PNG bytes", [](QMimeData& d) { d.setData("image/png", png(100, 50)); }, 100, 50},
    };
    for (const Case& c : cases) {
        auto* data = new QMimeData;
        c.fill(*data);
        put(data);
        canvas->pasteItems(false);
        EXPECT_EQ(undoName(), "Place Image") << c.name;
        const Item item = doc->selectedItems().value(0);
        ASSERT_TRUE(item.kind.asImage()) << c.name;
        EXPECT_EQ(item.name, "Image");
        EXPECT_DOUBLE_EQ(item.opacity, 0.6);
        EXPECT_NEAR(item.kind.asImage()->width, c.w, 1e-9) << c.name;
        EXPECT_NEAR(item.kind.asImage()->height, c.h, 1e-9) << c.name;
        // Holds for the first case too, where the clipboard has a decoded image and no file bytes:
        // the canvas encodes it as PNG itself.
        EXPECT_TRUE(item.kind.asImage()->data.startsWith("\x89PNG")) << c.name;
        const Rect visible = canvas->visibleWorld();
        EXPECT_EQ(item.transform,
                  AffineTransform::translation(visible.minX() + 40, visible.minY() + 40));
    }
    // Undecodable picture bytes do nothing.
    const qsizetype before = doc->drawing.items.size();
    auto* broken = new QMimeData;
    // Starts like a PNG but cannot be decoded, so a look at the first bytes alone would not be
    // enough to refuse it.
    broken->setData("image/png", "\x89PNG not really");
    put(broken);
    canvas->pasteItems(false);
    EXPECT_EQ(doc->drawing.items.size(), before);
}

TEST_F(ClipboardTest, TextModeCopiesCutsAndPastesPlainText) {
    // The range runs from 2 to 5, the "llo" of "Hello".
    edit("Hello", 5, 2);
    canvas->copy();
    EXPECT_EQ(board()->text(), "llo");
    EXPECT_FALSE(board()->mimeData()->hasFormat(clipboard::itemsMimeType));

    // Cutting leaves "He" with the caret at its end, which is where the next paste goes in.
    canvas->cut();
    EXPECT_EQ(string(), "He");
    EXPECT_EQ(board()->text(), "llo");

    // Items on the clipboard are not pasted into text: only its plain text.
    auto* data = new QMimeData;
    data->setData(clipboard::itemsMimeType, "[]");
    data->setText("y!");
    put(data);
    canvas->pasteItems(false);
    EXPECT_EQ(string(), "Hey!");

    canvas->selectAll();
    // The whole of "Hey!" is selected, from 0 to its length 4, so the delete that follows leaves
    // nothing.
    EXPECT_EQ(canvas->anchor, 0);
    EXPECT_EQ(canvas->caret, 4);
    canvas->deleteCommand();
    EXPECT_EQ(string(), "");
}

TEST_F(ClipboardTest, ValidationFollowsModeAndSelection) {
    struct Case {
        const char* id;
        // One column for each state checked below. In text mode copy and cut need a range, while
        // delete and duplicate stay enabled without one.
        bool emptySelection, withSelection, textEmptyRange, textWithRange;
    };
    const QList<Case> cases = {
        {"copy:", false, true, false, true},    {"cut:", false, true, false, true},
        {"delete:", false, true, true, true},   {"duplicate:", false, true, true, true},
        {"paste:", true, true, true, true},     {"pasteInPlace:", true, true, true, true},
        {"selectAll:", true, true, true, true},
    };
    const QList<Uuid> ids = addTwo();
    // `field` is a pointer to a member and chooses the column, so one loop serves all four states.
    auto check = [&](const char* state, bool Case::*field) {
        for (const Case& c : cases)
            EXPECT_EQ(canvas->validateEdit(c.id), std::optional<bool>(c.*field))
                << c.id << " " << state;
    };
    doc->setSelection({});
    check("empty selection", &Case::emptySelection);
    doc->setSelection({ids[0]});
    check("with selection", &Case::withSelection);
    const Uuid textID = edit("Hello", 2);
    doc->setSelection({textID});
    // Equal caret and anchor make an empty range; moving the anchor to 0 afterwards selects the
    // first two characters.
    canvas->caret = canvas->anchor = 2;
    check("text, empty range", &Case::textEmptyRange);
    canvas->anchor = 0;
    check("text, with range", &Case::textWithRange);

    // No value means the command is not one of the canvas's edit commands, which differs from
    // false, a known command that is disabled.
    EXPECT_EQ(canvas->validateEdit("undo:"), std::nullopt);
    EXPECT_FALSE(canvas->performEdit("undo:"));
}

TEST_F(ClipboardTest, SelectAllTakesVisibleUnlockedTopLevelItems) {
    Item a = rect(0, 0, 10, 10, red), hidden = rect(20, 0, 10, 10, red),
         locked = rect(40, 0, 10, 10, red), child = rect(60, 0, 10, 10, red);
    hidden.hidden = true;
    locked.locked = true;
    Item group = Item();
    group.kind = Kind::group({child});
    add({a, hidden, locked, group});
    // The drawing's items are read, not copied: they stay shared with a
    // copy held elsewhere (as the undo steps hold them).
    const QList<Item> held = doc->drawing.items;
    EXPECT_TRUE(canvas->performEdit("selectAll:"));
    // Only the group is selected, not the child within it, and the hidden and locked items are
    // passed over.
    EXPECT_EQ(doc->selection(), (QList<Uuid>{a.id, group.id}));
    // A shared QList makes its own buffer at the first access that could write. Equal pointers
    // show that select all read the items without such an access.
    EXPECT_EQ(doc->drawing.items.constData(), held.constData());
}

TEST_F(ClipboardTest, DuplicateEndsTextEditingAndOffsetsByTen) {
    const Uuid id = edit("Hello", 2);
    doc->setSelection({id});
    const Rect before = Geometry::shared().worldBounds(*doc->drawing.find(id));
    // The command arrives while the text is being edited; it leaves text mode first and then
    // copies the whole item.
    EXPECT_TRUE(canvas->performEdit("duplicate:"));
    EXPECT_TRUE(canvas->mode.isNormal());
    EXPECT_EQ(undoName(), "Duplicate");
    ASSERT_EQ(doc->selection().size(), 1);
    EXPECT_NE(doc->selection()[0], id);
    const Rect after = Geometry::shared().worldBounds(doc->selectedItems()[0]);
    EXPECT_NEAR(after.minX() - before.minX(), 10, 1e-6);
    EXPECT_NEAR(after.minY() - before.minY(), 10, 1e-6);

    // Back in normal mode, delete removes the selected duplicate and not characters of a text.
    EXPECT_TRUE(canvas->performEdit("delete:"));
    EXPECT_EQ(undoName(), "Delete");
    EXPECT_TRUE(doc->selection().isEmpty());
}

// ---- Drops ------------------------------------------------------------------

class DropTest : public ClipboardTest {
protected:
    // Delivers the event synchronously, so its accepted state can be read at once. The event only
    // points to the data and does not own it, so tests can keep it on the stack, unlike data given
    // to `put`.
    bool drop(const QMimeData& data, QPointF view) {
        QDropEvent event(view, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas.get(), &event);
        return event.isAccepted();
    }
    // True only if the canvas accepts the drag and also offers it as a copy.
    bool enter(const QMimeData& data) {
        QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(canvas.get(), &event);
        return event.isAccepted() && event.dropAction() == Qt::CopyAction;
    }
    QTemporaryDir files;
};

TEST_F(DropTest, FilesLandWithTheirTopLeftAtTheDropPoint) {
    canvas->setViewport(2, {30, 20});
    const QString svgPath = files.filePath("shape.svg");
    const QString pngPath = files.filePath("wide.png");
    // The rectangle starts at (5, 7) inside the SVG, so the test can tell whether the shape's own
    // corner or the SVG's origin lands at the drop point.
    ASSERT_TRUE(writeAll(svgPath, "<svg xmlns='http://www.w3.org/2000/svg'>"
                                  "<rect x='5' y='7' width='40' height='20'/></svg>"));
    ASSERT_TRUE(writeAll(pngPath, png(2000, 1000)));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(svgPath), QUrl::fromLocalFile(pngPath)});
    ASSERT_TRUE(enter(data));
    ASSERT_TRUE(drop(data, {130, 220}));

    // Undoes the viewport, first the origin and then the zoom of 2: (130, 220) in the view is (50,
    // 100) in the world.
    const Point w{(130 - 30) / 2.0, (220 - 20) / 2.0};
    ASSERT_EQ(doc->drawing.items.size(), 2);
    const Rect shape = Geometry::shared().worldBounds(doc->drawing.items[0]);
    EXPECT_NEAR(shape.minX(), w.x, 1e-6);
    EXPECT_NEAR(shape.minY(), w.y, 1e-6);
    const Item& picture = doc->drawing.items[1];
    ASSERT_TRUE(picture.kind.asImage());
    // 2000 by 1000 pixels come down to the same 432 by 216 limit as a pasted picture.
    EXPECT_EQ(picture.kind.asImage()->width, 432);
    EXPECT_EQ(picture.kind.asImage()->height, 216);
    EXPECT_EQ(picture.transform, AffineTransform::translation(w.x, w.y));
    EXPECT_EQ(doc->selection(), QList<Uuid>{picture.id}); // the last import's result
    EXPECT_EQ(undoName(), "Place Image");
    // Each file is an undo step of its own; with the picture undone, the SVG's import is the next.
    doc->undoManager()->undo();
    EXPECT_EQ(undoName(), "Import");
}

TEST_F(DropTest, ImageDataBecomesAPictureAtTheDropPoint) {
    QMimeData data;
    data.setData("image/png", png(100, 50));
    ASSERT_TRUE(enter(data));
    ASSERT_TRUE(drop(data, {300, 200}));
    const Item item = doc->selectedItems().value(0);
    ASSERT_TRUE(item.kind.asImage());
    EXPECT_EQ(item.kind.asImage()->width, 100);
    EXPECT_EQ(item.kind.asImage()->height, 50);
    EXPECT_DOUBLE_EQ(item.opacity, 0.6);
    // Placed exactly at the drop point, without the inset of 40 that a pasted picture gets.
    EXPECT_EQ(item.transform, AffineTransform::translation(300, 200));
    EXPECT_EQ(undoName(), "Place Image");
}

TEST_F(DropTest, NonLocalLinksAndPlainTextAreRefused) {
    QMimeData remote;
    // The file endings are ones a local drop would take; the links are refused because they do not
    // name local files.
    remote.setUrls({QUrl("https://example.com/art.svg"), QUrl("ftp://127.0.0.1/a.png")});
    EXPECT_FALSE(drop(remote, {100, 100}));
    QMimeData text;
    // The same kind of text is imported when pasted, but a drop takes only files and image data.
    text.setText("<svg><rect width='10' height='10'/></svg>");
    EXPECT_FALSE(enter(text));
    EXPECT_FALSE(drop(text, {100, 100}));
    EXPECT_TRUE(doc->drawing.items.isEmpty());
}

} // namespace
} // namespace kestrova::test
