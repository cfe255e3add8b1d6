// The layers panel: reload rules, order, selection in both directions,
// renaming, drops, the eye and padlock, the Delete key and the context menu.
#include "ui/LayersPanel.h"

#include "document/Document.h"
#include "document/TreeFixtures.h"
#include "platform/Feedback.h"
#include "ui/Field.h"
#include "ui/Theme.h"
#include "ui/UiSupport.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestrova;
using kestrova::testing::group;
using kestrova::testing::leaf;
using kestrova::testing::shape;

namespace {

// Stands in for the canvas, which takes the focus back after renaming.
class CanvasView : public QWidget {
public:
    // A plain QWidget has the policy NoFocus; StrongFocus lets this one take the focus by click
    // and by Tab.
    CanvasView() { setFocusPolicy(Qt::StrongFocus); }
};

// Holds one document and a panel showing it, with helpers that translate between item names and
// the ids and indexes the panel works with. Names therefore have to be unique within a test's
// drawing.
class LayersPanelTest : public ::testing::Test {
protected:
    Document doc;
    RecordingFeedback feedback;
    // Declared after the document, so it is destroyed first and never outlives what it observes.
    // Tests that put the panel into a window must release this pointer, because the window then
    // owns it.
    std::unique_ptr<LayersPanel> panel;

    // A: top-level leaves A B C, the group G[a b] and the nested H[I[x]].
    void make(QList<Item> items) {
        // The items are written directly, before the new panel exists, so they cause neither an
        // undo step nor a reload. Counts in the tests start from this state.
        doc.drawing.items = std::move(items);
        panel = std::make_unique<LayersPanel>(&doc);
        panel->resize(240, 600);
        panel->show();
    }
    void makeStandard() {
        make({leaf("A"), leaf("B"), group("G", {leaf("a"), leaf("b")}), leaf("C"),
              group("H", {group("I", {leaf("x")})})});
    }

    // Returns the first item with that name in the whole tree. A missing name fails the test but
    // does not stop it, and the default id returned then matches no intended row.
    Uuid id(const QString& name) const {
        for (const Item& item : doc.drawing.allItems())
            if (item.name == name) return item.id;
        ADD_FAILURE() << "no item " << name.toStdString();
        return {};
    }
    // Looks the row up afresh on each call. Tests call it again after an edit instead of keeping
    // an index, because a reload can make an old one stale.
    QModelIndex index(const QString& name) const { return panel->model()->indexOf(id(name)); }
    LayersOutline* outline() const { return panel->outline(); }
    // The names of the rows under a parent, top first.
    QStringList rows(const QModelIndex& parent = {}) const {
        QStringList names;
        auto* m = panel->model();
        for (int r = 0; r < m->rowCount(parent); ++r)
            names.append(m->data(m->index(r, 0, parent)).toString());
        return names;
    }
    // Names of the selected rows in the order the panel reports them. Each id must still exist in
    // the drawing, since the result of find is dereferenced unchecked.
    QStringList selectedNames() const {
        QStringList names;
        for (const Uuid& i : panel->selectedRowIDs())
            names.append(doc.drawing.find(i)->name);
        return names;
    }
    // The same for the document's own selection, in its stored order. An id that is no longer in
    // the drawing shows as a question mark instead of being dereferenced.
    QStringList docSelection() const {
        QStringList names;
        for (const Uuid& i : doc.selection())
            names.append(doc.drawing.find(i) ? doc.drawing.find(i)->name : QStringLiteral("?"));
        return names;
    }
    // A point of a row in the outline's coordinates, `dx` from the cell's
    // left edge (negative: from its right edge).
    QPointF at(const QModelIndex& i, double dx = 30) const {
        // QRect::right() is the last pixel inside the rectangle, so 1 is added to reach the true
        // edge. For a cell from 0 to 240, right() is 239 and a dx of -19 gives x = 221. The result
        // is mapped from the viewport to the outline because pointerEvent expects the outline's
        // coordinates.
        const QRect r = outline()->visualRect(i);
        const double x = dx >= 0 ? r.left() + dx : r.right() + 1 + dx;
        return outline()->viewport()->mapTo(outline(), QPointF(x, r.center().y()));
    }
    // Calls the outline's handler directly, so no window, focus or Qt event delivery is involved.
    // The count is passed on as given, not worked out from timing.
    void click(QPointF pos, int count = 1) {
        outline()->pointerEvent(PointerEvent::press(pos, count));
        outline()->pointerEvent(PointerEvent::release(pos, count));
    }
    QString undoName() const { return doc.undoManager()->undoActionName(); }
    int undoCount() const { return doc.undoManager()->undoCount(); }
    // Ends the open undo group, so that the edit just made stands as its own step before the test
    // undoes it or makes another.
    void closeStep() { doc.undoManager()->closeGroup(); }
};

// ---- Tree, order and reload ------------------------------------------------------

TEST_F(LayersPanelTest, SignatureListsEveryItemInPreorderWithItsState) {
    Item a = leaf("A");
    a.id = *Uuid::fromString(u"0A1B2C3D-0000-4000-8000-000000000001");
    a.hidden = true;
    Item g = group("G", {});
    g.id = *Uuid::fromString(u"00000002-0000-4000-8000-000000000002");
    Item t;
    t.name = "T";
    t.kind = Kind::text({});
    t.locked = true;
    t.id = *Uuid::fromString(u"00000003-0000-4000-8000-000000000003");
    // The child goes in only now that its flags and id are set, because the braces copy it; later
    // changes to t would not reach the group.
    g.kind = Kind::group({t});
    Drawing d;
    d.items = {a, g};
    // Each entry holds the first eight digits of the id, the name, the hidden and locked flags,
    // the kind and a final digit. A reads 0A1B2C3D, A, 1 for hidden, 0 for unlocked, Rectangle, 0.
    // The final digit is 1 only for T, the item nested in G. Children follow their group directly.
    EXPECT_EQ(layersSignature(d), "0A1B2C3DA10Rectangle0;00000002G00Group0;00000003T01Text1;");
    EXPECT_EQ(layersSignature(Drawing()), "");
}

// Items are stored back to front and listed the other way round, at each level separately: the
// stored order A B G C H appears as H C G B A, and G's a b as b a.
TEST_F(LayersPanelTest, ListsFrontMostFirstAtEveryLevel) {
    makeStandard();
    EXPECT_EQ(rows(), (QStringList{"H", "C", "G", "B", "A"}));
    EXPECT_EQ(rows(index("G")), (QStringList{"b", "a"}));
    EXPECT_EQ(rows(index("I")), (QStringList{"x"}));
    // Groups start collapsed.
    EXPECT_FALSE(outline()->isExpanded(index("G")));
}

TEST_F(LayersPanelTest, EmptyDrawingAndEmptyGroup) {
    make({});
    EXPECT_EQ(panel->model()->rowCount(), 0);
    // Filling the rows during construction does not count as a reload; only later rebuilds do.
    EXPECT_EQ(panel->reloadCount(), 0);

    doc.drawing.items = {group("E", {})};
    // Writing to the items directly tells nobody, so the notification has to be posted by hand for
    // the panel to look again.
    NotificationCenter::shared().post(Notifications::drawingChanged, &doc);
    ASSERT_EQ(rows(), QStringList{"E"});
    // An empty group has a disclosure triangle that reveals nothing.
    EXPECT_TRUE(panel->model()->hasChildren(index("E")));
    EXPECT_EQ(panel->model()->rowCount(index("E")), 0);
}

// A change reloads the list only if it alters the signature. Moving and recolouring leave it
// alone, while names, flags, order and membership do not. The hide and lock cases act on rows
// inside collapsed groups, which still count.
TEST_F(LayersPanelTest, ReloadsOnlyWhenWhatRowsShowChanges) {
    struct Case {
        const char* what;
        // The edit gets a lookup from name to id instead of ready ids, because each case runs on a
        // freshly built drawing whose items are only known when it is called.
        std::function<void(Document&, const std::function<Uuid(QString)>&)> edit;
        bool reloads;
    };
    const std::vector<Case> cases = {
        {"move",
         [](Document& d, auto id) {
             d.change("Move", [&](Drawing& dr) {
                 dr.update(id("A"), [](Item& i) { i.apply(AffineTransform::translation(5, 5)); });
             });
         },
         false},
        {"recolour",
         [](Document& d, auto id) {
             d.change("Fill", [&](Drawing& dr) {
                 dr.update(id("b"), [](Item& i) { i.fill = RGBA{1, 0, 0, 1}; });
             });
         },
         false},
        {"select", [](Document& d, auto id) { d.setSelection({id("B")}); }, false},
        {"rename",
         [](Document& d, auto id) {
             d.change("Rename",
                      [&](Drawing& dr) { dr.update(id("B"), [](Item& i) { i.name = "Z"; }); });
         },
         true},
        {"hide",
         [](Document& d, auto id) {
             d.change("Hide",
                      [&](Drawing& dr) { dr.update(id("a"), [](Item& i) { i.hidden = true; }); });
         },
         true},
        {"lock",
         [](Document& d, auto id) {
             d.change("Lock",
                      [&](Drawing& dr) { dr.update(id("x"), [](Item& i) { i.locked = true; }); });
         },
         true},
        {"group",
         [](Document& d, auto id) {
             d.setSelection({id("A"), id("B")});
             d.groupSelection();
         },
         true},
        {"ungroup",
         [](Document& d, auto id) {
             d.setSelection({id("G")});
             d.ungroupSelection();
         },
         true},
        {"reorder",
         [](Document& d, auto id) {
             d.setSelection({id("A")});
             d.arrange(Document::Arrange::bringToFront);
         },
         true},
        {"add", [](Document& d, auto) { d.insert({leaf("N")}, "Add", false); }, true},
        {"delete",
         [](Document& d, auto id) {
             d.setSelection({id("C")});
             d.deleteSelection();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old panel has to go before its items are replaced underneath it, and the selection
        // is cleared because its ids belong to the previous case's drawing.
        panel.reset();
        doc.setSelection({});
        makeStandard();
        const int before = panel->reloadCount();
        c.edit(doc, [this](QString n) { return id(n); });
        // Exactly one reload, even where a case first selects and then edits: the selection step
        // adds none.
        EXPECT_EQ(panel->reloadCount() - before, c.reloads ? 1 : 0);
        EXPECT_EQ(panel->signature(), layersSignature(doc.drawing));
    }
}

TEST_F(LayersPanelTest, NothingReloadsInsideAGestureAndOnceAfterIt) {
    makeStandard();
    const int before = panel->reloadCount();
    doc.beginGesture();
    // An Option-drag duplicate adds an item while the gesture is open.
    Item copy = leaf("A copy");
    // The first change inside the gesture is a direct write with a posted notification, the second
    // goes through change(). Both would alter the signature, yet the list keeps its five rows
    // until the gesture ends and then catches up with both in a single reload.
    doc.drawing.items.append(copy);
    NotificationCenter::shared().post(Notifications::drawingChanged, &doc);
    doc.change("Step", [](Drawing& d) { d.items.last().name = "A copy 2"; });
    EXPECT_EQ(panel->reloadCount(), before);
    EXPECT_EQ(rows().size(), 5);
    doc.endGesture("Move");
    EXPECT_EQ(panel->reloadCount(), before + 1);
    EXPECT_EQ(rows().first(), "A copy 2");
}

// The exception to waiting for the gesture's end: selecting an item that has no row yet forces a
// reload, as otherwise the selection could not be shown. Inserting it alone is not enough, so the
// count is still 5 before setSelection and 6 after it.
TEST_F(LayersPanelTest, AnItemAGestureCreatesAndSelectsIsListedAtOnce) {
    makeStandard();
    // A new text: created inside the typing gesture, then selected, while
    // the gesture stays open for the whole typing.
    doc.beginGesture();
    Item typed = leaf("Text");
    doc.change("Typing", [&](Drawing& d) { d.insert(typed, std::nullopt, d.items.size()); });
    EXPECT_EQ(rows().size(), 5);
    doc.setSelection({typed.id});
    ASSERT_EQ(rows().size(), 6);
    EXPECT_EQ(rows().first(), "Text");
    EXPECT_EQ(selectedNames(), QStringList({"Text"}));
    // Typing changes only the text: no further reloads inside the gesture.
    const int reloads = panel->reloadCount();
    // The item has its row by now, so even a changed name waits for the end of the gesture. The
    // list shows the new name only after endGesture.
    doc.change("Typing", [&](Drawing& d) { d.update(typed.id, [](Item& i) { i.name = "Te"; }); });
    EXPECT_EQ(panel->reloadCount(), reloads);
    doc.endGesture("Typing");
    EXPECT_EQ(rows().first(), "Te");
    EXPECT_EQ(selectedNames(), QStringList({"Te"}));
}

TEST_F(LayersPanelTest, ExpandedGroupsStayExpandedAcrossReloads) {
    makeStandard();
    outline()->expand(index("H"));
    outline()->expand(index("I"));
    // Adding an item reloads the list, which would lose the open groups if the panel did not
    // restore them. G was never opened and must stay closed.
    doc.insert({leaf("N")}, "Add", false);
    EXPECT_TRUE(outline()->isExpanded(index("H")));
    EXPECT_TRUE(outline()->isExpanded(index("I")));
    EXPECT_FALSE(outline()->isExpanded(index("G")));
}

// ---- Selection in both directions ------------------------------------------------

TEST_F(LayersPanelTest, DocumentSelectionExpandsSelectsAndScrolls) {
    // Enough rows that the selected one starts out of sight.
    QList<Item> items{group("H", {group("I", {leaf("x")})})};
    for (int i = 0; i < 60; ++i)
        items.append(leaf(QStringLiteral("L%1").arg(i)));
    // H is stored first and therefore listed last, below the 60 leaves, and a panel 200 high
    // cannot show it without scrolling.
    make(items);
    panel->resize(240, 200);
    int selectionPosts = 0;
    // The token keeps the observer registered while it is in scope. Counting posts shows whether
    // the panel answers a document selection by setting it again.
    ObserverToken counter(Notifications::selectionChanged, &doc,
                          [&](const Notification&) { ++selectionPosts; });
    const int reloads = panel->reloadCount();

    doc.setSelection({id("x")});
    EXPECT_TRUE(outline()->isExpanded(index("H")));
    EXPECT_TRUE(outline()->isExpanded(index("I")));
    EXPECT_EQ(selectedNames(), QStringList{"x"});
    EXPECT_TRUE(outline()->viewport()->rect().intersects(outline()->visualRect(index("x"))));
    // No echo back into the document, and no reload.
    EXPECT_EQ(selectionPosts, 1);
    EXPECT_EQ(panel->reloadCount(), reloads);

    // With several selected, the topmost row is brought into view.
    outline()->scrollToBottom();
    // The ids are given bottom row first. L30 is listed above L0, so it is the one that has to be
    // scrolled to, whatever the order in the document.
    doc.setSelection({id("L0"), id("L30")});
    EXPECT_EQ(selectedNames(), (QStringList{"L30", "L0"}));
    EXPECT_TRUE(outline()->viewport()->rect().intersects(outline()->visualRect(index("L30"))));

    // A gone id is simply not shown; an empty selection clears the rows.
    doc.setSelection({Uuid::create()});
    EXPECT_TRUE(selectedNames().isEmpty());
    // One post for each of the three setSelection calls. A row selection echoed back into the
    // document would raise the number.
    EXPECT_EQ(selectionPosts, 3);
}

TEST_F(LayersPanelTest, DocumentSelectionsBecomeTheSameRowsInFewRanges) {
    // Stored back to front, so listed: H, L5…L3, G, L2…L0; G lists d c b a.
    make({leaf("L0"), leaf("L1"), leaf("L2"),
          group("G", {leaf("a"), leaf("b"), leaf("c"), leaf("d")}), leaf("L3"), leaf("L4"),
          leaf("L5"), group("H", {group("I", {leaf("x"), leaf("y")})})});
    struct Case {
        const char* what;
        QStringList selected; // the document's selection
        QStringList rows;     // the selected rows, top of the list first
        QStringList expanded; // the groups open afterwards
        qsizetype ranges;     // runs of neighbouring rows under one parent
    };
    // A range is a run of neighbouring rows under one parent. At the top level, L4 and L3 form one
    // run, G's row separates them from L2, and L1 separates L2 from L0, which makes 3. In the case
    // of several levels, x, G and c stand alone and L1 with L0 forms the fourth run.
    const QList<Case> cases{
        {"every top-level item",
         {"L0", "L1", "L2", "G", "L3", "L4", "L5", "H"},
         {"H", "L5", "L4", "L3", "G", "L2", "L1", "L0"},
         {},
         1},
        {"gaps at the top level", {"L0", "L2", "L3", "L4"}, {"L4", "L3", "L2", "L0"}, {}, 3},
        {"inside a collapsed group", {"a", "b", "d"}, {"d", "b", "a"}, {"G"}, 2},
        {"two levels down", {"y", "x"}, {"y", "x"}, {"H", "I"}, 1},
        {"a group and rows of several levels",
         {"x", "L1", "G", "c", "L0"},
         {"x", "G", "c", "L1", "L0"},
         {"G", "H", "I"},
         4},
        {"an id given twice", {"L4", "L4", "L5"}, {"L5", "L4"}, {}, 1},
        {"an id that is gone", {"L1"}, {"L1"}, {}, 1},
        {"nothing", {}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Closing the groups and clearing the selection first means that the groups found open
        // below were opened by this case's selection alone.
        outline()->collapseAll();
        doc.setSelection({});
        QList<Uuid> ids;
        for (const QString& name : c.selected)
            ids.append(id(name));
        // The unknown id goes first, where it would do the most harm: the rows, the ranges and the
        // current row have to come out as if it were not there.
        if (QString(c.what) == "an id that is gone") ids.prepend(Uuid::create());
        doc.setSelection(ids);

        EXPECT_EQ(selectedNames(), c.rows);
        QStringList expanded;
        for (const char* g : {"G", "H", "I"})
            if (outline()->isExpanded(index(g))) expanded.append(g);
        EXPECT_EQ(expanded, c.expanded);
        EXPECT_EQ(outline()->selectionModel()->selection().size(), c.ranges);
        if (!c.rows.isEmpty()) {
            EXPECT_EQ(outline()->selectionModel()->currentIndex(), index(c.rows.front()));
        }
        // The rows that show as selected are exactly these.
        QStringList painted;
        // Asks the selection model about each item in turn, which also finds rows selected by
        // mistake. A range stretched across a gap would show up here. Both lists are sorted since
        // only membership matters.
        for (const Item& item : doc.drawing.allItems())
            if (outline()->selectionModel()->isSelected(index(item.name)))
                painted.append(item.name);
        std::sort(painted.begin(), painted.end());
        QStringList sortedRows = c.rows;
        std::sort(sortedRows.begin(), sortedRows.end());
        EXPECT_EQ(painted, sortedRows);
    }
}

TEST_F(LayersPanelTest, RowSelectionSetsTheDocumentInListOrder) {
    makeStandard();
    // A board is selected first, so that the test can show that selecting rows takes that
    // selection away.
    doc.setSelectedBoard(doc.drawing.boards.first().id);
    int selectionPosts = 0;
    ObserverToken counter(Notifications::selectionChanged, &doc,
                          [&](const Notification&) { ++selectionPosts; });
    auto* sel = outline()->selectionModel();
    // Selects through the selection model, as the view itself does. A is added before C, yet the
    // document receives C before A, because the rows are read from the top of the list down.
    sel->select(index("A"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(index("C"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(docSelection(), (QStringList{"C", "A"}));
    EXPECT_FALSE(doc.selectedBoard().has_value());
    EXPECT_EQ(selectedNames(), (QStringList{"C", "A"}));

    // A group and its child: the document keeps the group, both rows stay.
    outline()->expand(index("G"));
    sel->select(index("G"), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    sel->select(index("a"), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The document drops a, since its group already covers it. The resulting selection must not be
    // applied back to the rows, or a's row would lose its highlight.
    EXPECT_EQ(docSelection(), QStringList{"G"});
    EXPECT_EQ(selectedNames(), (QStringList{"G", "a"}));
    EXPECT_GT(selectionPosts, 0);
}

TEST_F(LayersPanelTest, ClickingARowSelectsItsItem) {
    makeStandard();
    kestrova::testing::TestWindow w;
    w.add(panel.get());
    w.show();
    w.window->resize(240, 600);
    QApplication::processEvents();
    // The viewport is the widget that receives an item view's mouse events, and visualRect is in
    // its coordinates, so the click goes there and not to the outline.
    QTest::mouseClick(outline()->viewport(), Qt::LeftButton, {},
                      outline()->visualRect(index("B")).center());
    EXPECT_EQ(docSelection(), QStringList{"B"});
    QTest::mouseClick(outline()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      outline()->visualRect(index("H")).center());
    // Control adds the row to the selection. The document's order follows the list, so H comes
    // before B although B was clicked first.
    EXPECT_EQ(docSelection(), (QStringList{"H", "B"}));
    panel.release(); // the window deletes it
}

// ---- Renaming ----------------------------------------------------------------------

class LayersRenameTest : public LayersPanelTest {
protected:
    // A member of the derived class, so it is destroyed, together with the panel it owns, before
    // the base class's document.
    kestrova::testing::TestWindow w;
    CanvasView* canvas = nullptr;

    void SetUp() override {
        makeStandard();
        canvas = w.add(new CanvasView);
        w.add(panel.get());
        w.show();
        w.window->resize(240, 700);
        // Tells fields where the focus goes once editing ends. The lambda captures this fixture,
        // so TearDown must clear it before the fixture is gone.
        Field::setFocusTarget([this](QWidget*) { return canvas; });
    }
    // The window deletes the panel, while the document still lives.
    void TearDown() override {
        Field::setFocusTarget({});
        panel.release();
    }
    // Finds the rename field through the focus. Null means that no line edit has the focus, which
    // the tests use as the sign that no rename is running.
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
};

TEST_F(LayersRenameTest, RenameCommandEditsTheFirstSelectedNameAndCommitsTrimmed) {
    doc.setSelection({id("B"), id("A")});
    NotificationCenter::shared().post(Notifications::renameLayer, &doc);
    QLineEdit* field = editor();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "B");
    // The whole name is selected, so the typing that follows replaces it instead of being
    // appended.
    EXPECT_EQ(field->selectedText(), "B");

    QTest::keyClicks(field, "  New name  ");
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents(); // Return commits on the next pass
    EXPECT_EQ(doc.drawing.find(id("New name"))->name, "New name");
    EXPECT_EQ(undoName(), "Rename");
    EXPECT_EQ(QApplication::focusWidget(), canvas);
    // Row 3 is where B stood in H C G B A, so the renamed item has kept its place.
    EXPECT_EQ(rows()[3], "New name");
    // The rename's undo group is closed first, so that the undo below takes back exactly this
    // step.
    closeStep();
    doc.undoManager()->undo();
    EXPECT_TRUE(doc.drawing.find(id("B")).has_value());
}

// Tab and Shift+Tab commit like Return, give the focus to the canvas and leave the same row
// selected. They must not move the rename or the selection to a neighbouring row.
TEST_F(LayersRenameTest, TabAndShiftTabEndTheRenameAndKeepTheSelection) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        quint32 keysym;
        QString newName;
    };
    // X11 scan code 23 is the Tab key; with Shift it reports Backtab.
    const Case cases[] = {{Qt::Key_Tab, Qt::NoModifier, 0xff09, QStringLiteral("Round")},
                          {Qt::Key_Backtab, Qt::ShiftModifier, 0xfe20, QStringLiteral("Square")}};
    QString current = QStringLiteral("B");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newName.toStdString());
        const Uuid renamed = id(current);
        doc.setSelection({renamed});
        panel->renameSelected();
        QLineEdit* field = editor();
        ASSERT_NE(field, nullptr);
        QTest::keyClicks(field, c.newName);
        // Built by hand so that it can carry the native key codes along with the Qt key, which a
        // QTest key click would not.
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, 23, c.keysym,
                        c.modifiers == Qt::ShiftModifier ? 1 : 0, QString());
        QApplication::sendEvent(field, &press);
        QApplication::processEvents();
        EXPECT_EQ(doc.drawing.find(renamed)->name, c.newName);
        EXPECT_EQ(undoName(), "Rename");
        EXPECT_EQ(doc.selection(), QList<Uuid>{renamed});
        EXPECT_EQ(panel->selectedRowIDs(), QList<Uuid>{renamed});
        EXPECT_EQ(QApplication::focusWidget(), canvas);
        closeStep();
        // The item now has a new name, and the next case has to look it up by that one. The two
        // cases therefore form a chain from B to Round to Square.
        current = c.newName;
    }
}

TEST_F(LayersRenameTest, TheSelectedNameShowsHighlighted) {
    doc.setSelection({id("B")});
    panel->renameSelected();
    QLineEdit* field = editor();
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->selectedText(), "B");
    const QRgb accent = Theme::accent().resolve().rgb();
    // In RGB32 each pixel reads back with full alpha, as does the value of rgb(), so the
    // comparison below can be exact. Blended pixels at the edges of letters do not match and are
    // simply not counted.
    const QImage image = field->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int highlighted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            highlighted += image.pixel(x, y) == accent;
    EXPECT_GT(highlighted, 20);
}

TEST_F(LayersRenameTest, BlankNameAndEscapeChangeNothing) {
    doc.setSelection({id("C")});
    panel->renameSelected();
    ASSERT_NE(editor(), nullptr);
    QTest::keyClicks(editor(), "   ");
    QTest::keyClick(editor(), Qt::Key_Return);
    QApplication::processEvents();
    // The typed spaces replace C and are trimmed to nothing, which counts as no new name: the
    // commit records no undo step, but the field still closes.
    EXPECT_EQ(undoCount(), 0);
    EXPECT_EQ(QApplication::focusWidget(), canvas);

    panel->renameSelected();
    ASSERT_NE(editor(), nullptr);
    QTest::keyClicks(editor(), "Other");
    QTest::keyClick(editor(), Qt::Key_Escape);
    // Checked without processing events first, because Escape ends the edit at once, whereas
    // Return commits on the next pass.
    EXPECT_EQ(undoCount(), 0);
    EXPECT_TRUE(doc.drawing.find(id("C")).has_value());
    EXPECT_EQ(QApplication::focusWidget(), canvas);
}

// Calls the commit directly, without a field. Spaces and tabs at the ends go, a name of nothing
// else is ignored and the count stays at 1, and a newline inside the name stays.
TEST_F(LayersRenameTest, TrimsSpacesAndTabsButNotNewlines) {
    panel->commitRename(id("A"), "\t Tabbed \t");
    EXPECT_TRUE(doc.drawing.find(id("Tabbed")).has_value());
    closeStep();
    panel->commitRename(id("Tabbed"), " \t ");
    EXPECT_EQ(undoCount(), 1);
    panel->commitRename(id("Tabbed"), "Two\nlines ");
    EXPECT_TRUE(doc.drawing.find(id("Two\nlines")).has_value());
}

// Moving the focus elsewhere commits the typed name like Return does. Only Escape discards it.
TEST_F(LayersRenameTest, FocusLeavingTheFieldCommits) {
    doc.setSelection({id("A")});
    panel->renameSelected();
    ASSERT_NE(editor(), nullptr);
    QTest::keyClicks(editor(), "Moved away");
    canvas->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(undoName(), "Rename");
    EXPECT_TRUE(doc.drawing.find(id("Moved away")).has_value());
}

TEST_F(LayersRenameTest, DoubleClickOnANameStartsEditing) {
    click(at(index("C")));
    // The second press of a double click carries a count of 2, and this press alone opens the
    // field; no release is needed.
    outline()->pointerEvent(PointerEvent::press(at(index("C")), 2));
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->selectedText(), "C");
    QTest::keyClick(editor(), Qt::Key_Escape);

    // Below the last row nothing starts.
    const QPointF below(40, outline()->visualRect(index("A")).bottom() + 40);
    outline()->pointerEvent(PointerEvent::press(below, 2));
    EXPECT_EQ(editor(), nullptr);
}

// A rename needs a visible selected row. With H collapsed, x has none, so the panel beeps instead
// of opening H again; the second beep comes on top of the first.
TEST_F(LayersRenameTest, BeepsWithNothingSelectedOrTheRowHidden) {
    panel->renameSelected();
    EXPECT_EQ(feedback.beeps, 1);
    doc.setSelection({id("x")}); // expands H and I
    outline()->collapse(index("H"));
    panel->renameSelected();
    EXPECT_EQ(feedback.beeps, 2);
    EXPECT_EQ(editor(), nullptr);
}

// ---- Drops -----------------------------------------------------------------------------

class LayersDropTest : public LayersPanelTest {
protected:
    // Stored G[a b] A B C E: listed E C B A G.
    void makeDrawing() {
        make({group("G", {leaf("a"), leaf("b")}), leaf("A"), leaf("B"), leaf("C"), leaf("E")});
    }

    std::unique_ptr<QMimeData> dragOf(const QStringList& names) {
        // The drag holds the rows in the order given, not in list order.
        auto data = std::make_unique<QMimeData>();
        QStringList lines;
        for (const QString& n : names)
            lines.append(id(n).toString());
        // The drag data is one id per line, as UTF-8, under the panel's own type. Taking the names
        // in the given order lets a test tell the drag's order from the list's.
        data->setData(LayersPanelModel::dragType, lines.join('\n').toUtf8());
        return data;
    }
    // Takes a drop place the way Qt's models do: the row is an insertion position counted from the
    // top of the parent's list, and -1 with a parent means onto that parent. An empty name stands
    // for the top level.
    bool canDrop(const QStringList& names, const QString& onto, int row) {
        auto data = dragOf(names);
        return panel->model()->canDropMimeData(data.get(), Qt::MoveAction, row, 0,
                                               onto.isEmpty() ? QModelIndex() : index(onto));
    }
    bool drop(const QStringList& names, const QString& onto, int row) {
        auto data = dragOf(names);
        const QModelIndex parent = onto.isEmpty() ? QModelIndex() : index(onto);
        // Asks before dropping, as a view does during a drag, so that a place refused here never
        // reaches the drop itself.
        if (!panel->model()->canDropMimeData(data.get(), Qt::MoveAction, row, 0, parent))
            return false;
        const bool ok = panel->model()->dropMimeData(data.get(), Qt::MoveAction, row, 0, parent);
        closeStep();
        return ok;
    }
};

TEST_F(LayersDropTest, EveryDropPosition) {
    struct Case {
        const char* what;
        QStringList dragged;
        QString onto; // empty: the top level
        int row;
        QString after; // stored order afterwards, back to front
    };
    // Rows count from the top of E C B A G with the dragged rows still in place. E dropped at row
    // 3 goes just above A, which is stored as G A E B C. C at row 2 is its own lower edge, so
    // nothing moves. Several items are stored in drag order, back to front: A and B dropped onto G
    // end as a b A B, with B listed highest.
    const std::vector<Case> cases = {
        {"above the bottom item", {"E"}, "", 3, "G[a b] A E B C"},
        {"to the very top", {"B"}, "", 0, "G[a b] A C E B"},
        {"to the bottom", {"C"}, "", 5, "C G[a b] A B E"},
        {"between top-level rows, out of a group", {"a"}, "", 1, "G[b] A B C a E"},
        {"between a group's children", {"A"}, "G", 1, "G[a A b] B C E"},
        {"below a group's last child", {"E"}, "G", 2, "G[E a b] A B C"},
        {"onto a group: top of its list", {"A", "B"}, "G", -1, "G[a b A B] C E"},
        {"two rows to the bottom, the upper first", {"C", "A"}, "", 5, "C A G[a b] B E"},
        {"back where it came from", {"C"}, "", 2, "G[a b] A B C E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel.reset();
        doc.setSelection({});
        makeDrawing();
        EXPECT_TRUE(drop(c.dragged, c.onto, c.row));
        EXPECT_EQ(shape(doc.drawing.items), c.after);
        QStringList selected = docSelection();
        // The moved items are selected afterwards, in the order of the drag and not in that of the
        // list.
        EXPECT_EQ(selected, c.dragged);
        EXPECT_TRUE(kestrova::testing::isSound(doc.drawing));
    }
}

// Row -1 means different things by parent: with a group it is the top of that group's list, at the
// top level it is the bottom. B therefore ends up first in the stored order.
TEST_F(LayersDropTest, DropBelowTheLastRowLandsAtTheBottom) {
    makeDrawing();
    // Qt reports the empty area below the rows as the top level, row -1.
    ASSERT_TRUE(drop({"B"}, "", -1));
    EXPECT_EQ(shape(doc.drawing.items), "B G[a b] A C E");
}

TEST_F(LayersDropTest, DropEventsOnTheListMapToPlaces) {
    makeDrawing();
    // Drops at a point and leaves it to the outline to find the parent and row, so this covers the
    // step that the other drop tests skip.
    const auto dropAt = [&](const QString& dragged, QPoint pos) {
        auto data = dragOf({dragged});
        EXPECT_TRUE(outline()->dropAt(data.get(), QPointF(pos)));
        closeStep();
    };
    // The middle of a group's row: onto the group, top of its list.
    dropAt("E", outline()->visualRect(index("G")).center());
    EXPECT_EQ(shape(doc.drawing.items), "G[a b E] A B C");
    // The upper edge of a row: above it.
    dropAt("A", outline()->visualRect(index("C")).topLeft() + QPoint(40, 1));
    EXPECT_EQ(shape(doc.drawing.items), "G[a b E] B C A");
}

TEST_F(LayersDropTest, OneUndoStepThatAlsoRemovesGroupsLeftEmpty) {
    make({leaf("A"), group("G", {leaf("a")})});
    // Taking a out leaves G without children, so G goes too. Both changes share one undo step, and
    // a single undo brings back G with a inside.
    ASSERT_TRUE(drop({"a"}, "", 0));
    EXPECT_EQ(shape(doc.drawing.items), "A a");
    EXPECT_EQ(undoName(), "Reorder");
    EXPECT_EQ(undoCount(), 1);
    doc.undoManager()->undo();
    EXPECT_EQ(shape(doc.drawing.items), "A G[a]");

    // A drop back in place selects but records nothing.
    const int steps = undoCount();
    // The list is G, A, so row 1 is A's own upper edge. The drop is accepted and selects A, but
    // since the order stays the same there is no step to undo.
    ASSERT_TRUE(drop({"A"}, "", 1));
    EXPECT_EQ(undoCount(), steps);
    EXPECT_EQ(docSelection(), QStringList{"A"});
}

// A group must never move into itself or below itself, as it would then hang from its own child
// and drop out of the drawing. One such item spoils the whole drag, even when the others could
// move. Moving within the present parent stays allowed.
TEST_F(LayersDropTest, RefusedDrops) {
    make({leaf("A"), group("G", {leaf("a"), group("K", {leaf("k")})})});
    EXPECT_FALSE(canDrop({"A"}, "a", -1)) << "onto a row that is not a group";
    EXPECT_FALSE(canDrop({"G"}, "G", -1)) << "onto itself";
    EXPECT_FALSE(canDrop({"G"}, "G", 0)) << "between its own children";
    EXPECT_FALSE(canDrop({"G"}, "K", 1)) << "into its descendant";
    EXPECT_FALSE(canDrop({"A", "G"}, "K", -1)) << "any dragged item on the way counts";
    EXPECT_TRUE(canDrop({"G"}, "", 1)) << "between its parent's rows";
    EXPECT_TRUE(canDrop({"K"}, "G", 0)) << "within its own parent";
    // The drop itself refuses too, so a subtree is never lost.
    EXPECT_FALSE(panel->acceptDrop({id("G")}, id("K"), 0));
    EXPECT_EQ(shape(doc.drawing.items), "A G[a K[k]]");
}

TEST_F(LayersDropTest, IdsFromElsewhereMoveNothing) {
    make({leaf("A"), group("G", {}), leaf("B")});
    QMimeData foreign;
    // One well-formed id that no item has and one line that is no id at all. The drop is still
    // reported as handled, but it moves nothing and records no step. Data without the panel's type
    // is not handled.
    foreign.setData(LayersPanelModel::dragType,
                    (Uuid::create().toString() + "\nnot an id\n").toUtf8());
    EXPECT_TRUE(panel->model()->dropMimeData(&foreign, Qt::MoveAction, 0, 0, {}));
    EXPECT_EQ(shape(doc.drawing.items), "A G[] B");
    EXPECT_EQ(undoCount(), 0);
    QMimeData empty;
    EXPECT_FALSE(panel->model()->dropMimeData(&empty, Qt::MoveAction, 0, 0, {}));
}

TEST_F(LayersDropTest, DraggedRowsTravelFromTheTopOfTheListDown) {
    makeDrawing();
    // The indexes are given out of order, and the drag carries them from the top row down: E, A,
    // then b, which sits under G at the bottom. The caller owns the data that mimeData returns,
    // hence the unique_ptr.
    std::unique_ptr<QMimeData> data(panel->model()->mimeData({index("A"), index("E"), index("b")}));
    const QList<Uuid> ids = LayersPanelModel::draggedIDs(data.get());
    EXPECT_EQ(ids, (QList<Uuid>{id("E"), id("A"), id("b")}));
}

// ---- Eye and padlock -----------------------------------------------------------------

TEST_F(LayersPanelTest, RowsShowButtonsOnHoverOrWhenOn) {
    Item hidden = leaf("Hidden");
    hidden.hidden = true;
    Item locked = leaf("Locked");
    locked.locked = true;
    make({leaf("Plain"), hidden, locked});
    const LayerNode* plain = panel->model()->nodeAt(index("Plain"));
    // The second argument says whether the row is hovered. Without hover a button shows only if
    // its flag is set, so a plain row shows neither.
    LayerCell cell = LayerCell::configure(*plain, false);
    EXPECT_FALSE(cell.eyeVisible());
    EXPECT_FALSE(cell.lockVisible());
    EXPECT_EQ(cell.icon, Icon::layerRect);

    outline()->pointerEvent(PointerEvent::hover(at(index("Plain"))));
    EXPECT_EQ(outline()->hoveredID(), id("Plain"));
    PointerEvent leave;
    leave.kind = PointerEvent::Kind::leave;
    outline()->pointerEvent(leave);
    EXPECT_FALSE(outline()->hoveredID().has_value());
    cell = LayerCell::configure(*plain, true);
    EXPECT_TRUE(cell.eyeVisible());
    EXPECT_EQ(cell.eyeIcon(), Icon::eye);
    EXPECT_EQ(cell.lockIcon(), Icon::unlock);

    cell = LayerCell::configure(*panel->model()->nodeAt(index("Hidden")), false);
    EXPECT_TRUE(cell.eyeVisible());
    EXPECT_EQ(cell.eyeIcon(), Icon::eyeOff);
    // Compares addresses, which proves that the name uses this very theme colour and not another
    // one that happens to look the same.
    EXPECT_EQ(&cell.nameColor(), &Theme::tertiary());
    cell = LayerCell::configure(*panel->model()->nodeAt(index("Locked")), false);
    EXPECT_TRUE(cell.lockVisible());
    EXPECT_FALSE(cell.eyeVisible());
    EXPECT_EQ(cell.lockIcon(), Icon::lock);

    // A long name ends before the buttons.
    const QRectF r(0, 0, 200, 28);
    // The padlock is the left one of the two buttons, so a name that ends before it is clear of
    // the eye as well.
    EXPECT_LE(LayerCell::nameRect(r).right(), LayerCell::lockRect(r).left());
}

TEST_F(LayersPanelTest, RowsPaintHoverAndSelectionInThemeColours) {
    // Fixes the appearance so that the painted pixels and the resolved colours agree whatever the
    // desktop uses. It applies beyond this test, so it is cleared again at the end.
    Theme::setAppearanceOverride(Appearance::light);
    make({leaf("A"), leaf("B"), leaf("C")});
    doc.setSelection({id("A"), id("B")});
    outline()->pointerEvent(PointerEvent::hover(at(index("B"))));
    QImage image = outline()->viewport()->grab().toImage();
    const auto colourAt = [&](const QString& name) {
        // The right margin of a row holds nothing but its background.
        const QRect r = outline()->visualRect(index(name));
        // The grabbed image has more pixels than the widget has points on a high-resolution
        // screen, so both coordinates are scaled.
        const double s = image.devicePixelRatio();
        return image.pixelColor(int((outline()->viewport()->width() - 3) * s),
                                int(r.center().y() * s));
    };
    EXPECT_EQ(colourAt("B"), Theme::rowSelected().resolve()) << "hovered and selected";
    EXPECT_EQ(colourAt("A"), Theme::rowSelected().resolve());
    outline()->pointerEvent(PointerEvent::hover(at(index("C"))));
    // The lambda holds the image by reference, so assigning a new grab is enough for it to read
    // the new state.
    image = outline()->viewport()->grab().toImage();
    EXPECT_EQ(colourAt("C"), Theme::rowHover().resolve());
    Theme::setAppearanceOverride(std::nullopt);
}

TEST_F(LayersPanelTest, EyeAndPadlockClicksAreNamedUndoSteps) {
    makeStandard();
    outline()->expand(index("G"));
    struct Case {
        const char* item;
        // The eye is hit 19 left of the right edge and the padlock 22 further in, at 41. Measuring
        // from the right keeps the points valid for a, whose cell starts further in than C's.
        double dx; // from the cell's right edge
        QString name;
        // A pointer to a member, so that the same loop can check either flag.
        bool Item::*flag;
        bool value;
    };
    const std::vector<Case> cases = {
        {"C", -8 - 11, "Hide", &Item::hidden, true},
        {"C", -8 - 11, "Show", &Item::hidden, false},
        {"a", -8 - 22 - 11, "Lock", &Item::locked, true},
        {"a", -8 - 22 - 11, "Unlock", &Item::locked, false},
    };
    doc.setSelection({id("A")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The pointer moves over the row before it clicks, as a real mouse would; an unset button
        // shows only on a hovered row.
        outline()->pointerEvent(PointerEvent::hover(at(index(c.item), c.dx)));
        click(at(index(c.item), c.dx));
        closeStep();
        EXPECT_EQ(undoName(), c.name);
        EXPECT_EQ((*doc.drawing.find(id(c.item))).*c.flag, c.value);
    }
    // The clicks leave the selection alone; undo puts the flag back.
    EXPECT_EQ(docSelection(), QStringList{"A"});
    // The last step was Unlock, so undoing it leaves a locked again.
    doc.undoManager()->undo();
    EXPECT_TRUE(doc.drawing.find(id("a"))->locked);
}

TEST_F(LayersPanelTest, HidingInsideACollapsedGroupNeedsNoExpanding) {
    makeStandard();
    // Goes by id, so the item needs no visible row. The click neither opens G nor selects
    // anything.
    panel->eyeClicked(id("b"));
    EXPECT_TRUE(doc.drawing.find(id("b"))->hidden);
    EXPECT_FALSE(outline()->isExpanded(index("G")));
    EXPECT_TRUE(doc.selection().isEmpty());
}

// ---- Delete key and context menu ---------------------------------------------------

TEST_F(LayersPanelTest, DeleteKeysRemoveTheSelection) {
    makeStandard();
    for (int key : {Qt::Key_Backspace, Qt::Key_Delete}) {
        const QString name = key == Qt::Key_Delete ? "C" : "B";
        doc.setSelection({id(name)});
        // True means that the outline has used the key; the Down key below returns false and stays
        // available for moving through the rows.
        EXPECT_TRUE(outline()->keyEvent(KeyEvent::press(key)));
        closeStep();
        EXPECT_EQ(undoName(), "Delete");
        EXPECT_FALSE(rows().contains(name));
        EXPECT_TRUE(doc.selection().isEmpty());
        EXPECT_TRUE(selectedNames().isEmpty());
    }
    // Through Qt's own key events as well.
    doc.setSelection({id("A")});
    QTest::keyClick(outline(), Qt::Key_Delete);
    EXPECT_FALSE(rows().contains("A"));
    // Other keys keep their usual meaning.
    EXPECT_FALSE(outline()->keyEvent(KeyEvent::press(Qt::Key_Down)));
    // Deleting the last items leaves no rows.
    doc.setSelection({id("G"), id("H")});
    // B, C and A are gone by now, so G and H are all that is left and deleting them empties the
    // list.
    outline()->keyEvent(KeyEvent::press(Qt::Key_Delete));
    EXPECT_EQ(panel->model()->rowCount(), 0);
}

TEST_F(LayersPanelTest, RightClickSelectsTheRowAndOffersTheMenu) {
    makeStandard();
    QStringList sent;
    panel->onAction = [&](const QString& a) { sent.append(a); };
    doc.setSelection({id("A"), id("C")});

    // The caller owns the menu. The selection stays A, C in the document's own order; had the rows
    // been written back, it would read C, A.
    std::unique_ptr<QMenu> menu(outline()->menuFor(outline()->visualRect(index("C")).center()));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(docSelection(), (QStringList{"A", "C"})) << "a selected row keeps the selection";

    menu.reset(outline()->menuFor(outline()->visualRect(index("B")).center()));
    ASSERT_NE(menu, nullptr);
    // A row outside the selection replaces it, so that the menu's commands act on the row under
    // the pointer.
    EXPECT_EQ(docSelection(), QStringList{"B"});
    QStringList titles;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) titles.append(a->text());
    EXPECT_EQ(titles.size(), 16);
    EXPECT_EQ(titles[6], "Delete");
    // titles leaves out separators while actions() includes them. Index 6 fits both only as long
    // as no separator comes before Delete, so regrouping the menu's first entries would break this
    // line.
    menu->actions()[6]->trigger();
    EXPECT_EQ(sent, QStringList{"delete:"});

    const QPointF below(40, outline()->visualRect(index("A")).bottom() + 40);
    EXPECT_EQ(outline()->menuFor(below), nullptr);

    // A right press opens the menu there.
    EXPECT_TRUE(
        outline()->pointerEvent(PointerEvent::press(at(index("C")), 1, {}, MouseButton::right)));
    EXPECT_EQ(docSelection(), QStringList{"C"});
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(shown, nullptr);
    // Closes the popup, which would otherwise stay active and catch the input of later tests.
    shown->close();
}

// Detaching cuts the panel off while the document itself lives on, so the test can still ask it
// for undo steps. With A selected, each call would normally have an effect; now they do nothing,
// and not even the rename beeps.
TEST_F(LayersPanelTest, NothingHappensOnceTheDocumentIsGone) {
    makeStandard();
    doc.setSelection({id("A")});
    panel->detachDocument();
    outline()->keyEvent(KeyEvent::press(Qt::Key_Delete));
    panel->eyeClicked(id("A"));
    panel->renameSelected();
    EXPECT_FALSE(panel->acceptDrop({id("A")}, std::nullopt, 0));
    EXPECT_EQ(undoCount(), 0);
    EXPECT_EQ(feedback.beeps, 0);
}

} // namespace
