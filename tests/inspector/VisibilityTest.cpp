// Which sections the panel shows for which selection, and the order in
// which a walk over its visible views meets them.
#include "inspector/InspectorSupport.h"

#include <QComboBox>

namespace kestrova::test {
namespace {

// The sections for a selection with neither a text nor exactly one picture in it. They are listed
// in column order because the tests compare whole lists, so a section in the wrong place fails
// just like a missing one. Each selection is made through the document, and the panel is then
// asked for its keys, walked view by view or read field by field.
const QStringList itemSections = {"header", "align", "layout",  "fill",
                                  "stroke", "path",  "dieline", "export"};

// Passing false asks for every section, hidden ones included; passing true asks only for those now
// shown.
TEST_F(InspectorTest, ColumnOrderPutsTheArtboardSectionFirst) {
    EXPECT_EQ(panel->sectionKeys(false),
              QStringList({"board", "header", "align", "layout", "text", "fill", "stroke", "path",
                           "dieline", "trace", "export", "document"}));
}

TEST_F(InspectorTest, VisibilityMatrix) {
    struct VisibilityCase {
        const char* name;
        std::function<void()> select;
        QStringList visible;
    };
    Document& d = *doc;
    const QList<VisibilityCase> cases = {
        {"nothing selected", [&] { d.setSelection({}); }, {"export", "document"}},
        {"artboard selected",
         [&] { d.setSelectedBoard(addBoard(Rect(0, 0, 100, 100))); },
         {"board", "export"}},
        {"one rectangle", [&] { add({rect(0, 0, 10, 10, red)}); }, itemSections},
        {"ids all missing",
         [&] {
             // Ids that match no item count as no selection, so the document section shows.
             d.setSelection({Uuid::create(), Uuid::create()});
         },
         {"export", "document"}},
        {"group holding a text",
         [&] {
             // The text section also appears for a text that lies inside a group.
             add({group({text("Roboto", "Hi", 12, {0, 0}), rect(0, 0, 5, 5, red)})});
         },
         {"header", "align", "layout", "text", "fill", "stroke", "path", "dieline", "export"}},
        {"one picture",
         [&] { add({picture()}); },
         {"header", "align", "layout", "fill", "stroke", "path", "dieline", "trace", "export"}},
        {"two pictures",
         [&] {
             // Tracing works on a single picture, so a second one hides its section.
             add({picture(), picture()});
         },
         itemSections},
    };
    for (const VisibilityCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Items and artboard are both cleared, so that no case inherits the selection of the one
        // before.
        doc->setSelection({});
        doc->setSelectedBoard(std::nullopt);
        c.select();
        EXPECT_EQ(panel->sectionKeys(true), c.visible);
    }
}

TEST_F(InspectorTest, WalkMeetsVisibleSectionsInColumnOrderAndSkipsHiddenOnes) {
    add({picture()});
    const QList<QWidget*> views = visibleViews();
    QStringList met;
    // The reverse lookup gives an empty key for a view that is not itself a section, which leaves
    // just the sections in the order met.
    for (QWidget* w : views)
        if (const QString key = panel->sections.key(w); !key.isEmpty()) met.append(key);
    EXPECT_EQ(met, panel->sectionKeys(true));
    EXPECT_FALSE(met.contains("document"));
    EXPECT_FALSE(met.contains("board"));

    // Both die-line and trace show "Preview"; the walk meets the die line's first.
    QList<QCheckBox*> previews;
    for (QWidget* w : views)
        if (auto* box = qobject_cast<QCheckBox*>(w); box && box->text() == "Preview")
            previews.append(box);
    ASSERT_EQ(previews.size(), 2);
    EXPECT_EQ(previews[0], panel->diePreviewCheck);
    EXPECT_EQ(previews[1], panel->tracePreviewCheck);

    // Once hidden, a section's controls are no longer met.
    doc->setSelection({});
    EXPECT_FALSE(visibleViews().contains(panel->diePreviewCheck));
    // With the die-line and trace sections hidden, the first checkbox met is the grid's in the
    // document section.
    EXPECT_EQ(firstDescendant<QCheckBox>(panel.get()), panel->gridCheck);
}

TEST_F(InspectorTest, GestureChangesRefreshOnlyTheLayoutFields) {
    add({rect(10, 20, 30, 40, red)});
    const Uuid id = doc->selection().front();
    // The position shows in inches: 10 / 72 rounds to 0.139.
    EXPECT_EQ(panel->xField->text(), "0.139");
    EXPECT_EQ(panel->fillHex->text(), "FF0000");

    doc->beginGesture();
    // Position and fill change together, so the field that lags behind shows what a refresh during
    // a gesture leaves out.
    doc->change("Move", [&](Drawing& d) {
        d.update(id, [](Item& it) {
            it.transform = AffineTransform::translation(72, 20);
            it.fill = RGBA{0, 0, 1, 1};
        });
    });
    EXPECT_EQ(panel->xField->text(), "1");
    EXPECT_EQ(panel->fillHex->text(), "FF0000");
    // Ending the gesture brings the full refresh, and the fill field catches up.
    doc->endGesture("Move");
    EXPECT_EQ(panel->fillHex->text(), "0000FF");
}

TEST_F(InspectorTest, FontArrivalFromAnySenderRefreshes) {
    add({text("Roboto", "Hi", 12, {0, 0})});
    // Only a refresh can replace this text with the item's size.
    panel->sizeField->setText("junk");
    // The null sender stands for any sender: the panel must not listen to its own document alone.
    NotificationCenter::shared().post(Notifications::fontsChanged, nullptr);
    EXPECT_EQ(panel->sizeField->text(), "12");
}

TEST_F(InspectorTest, PanelOutlivedByItsDocumentDoesNothing) {
    add({rect(0, 0, 10, 10, red)});
    // The panel outlives both the canvas and the document here, so it must notice that they are
    // gone.
    canvas.reset();
    doc.reset();
    // These calls have no result to compare; returning without a crash is the whole check.
    panel->refresh();
    panel->refreshLayout();
    iconButton("align", "Align left")->click();
    SUCCEED();
}

} // namespace
} // namespace kestrova::test
