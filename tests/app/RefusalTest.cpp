// Commands that refuse with the beep also tell the window's status line
// why (the beep is often muted), and exports of text drawn with a stand-in
// font say which fonts went out that way. The window's font store has no
// catalogue and only the shipped Roboto, so every text here (in other
// families) is drawn with a stand-in.

#include "app/CommandRouter.h"
#include "app/FileDialogs.h"
#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "inspector/Inspector.h"
#include "platform/DocumentController.h"
#include "platform/Feedback.h"
#include "platform/UndoManager.h"
#include "text/FontStore.h"
#include "ui/Buttons.h"
#include "ui/Field.h"
#include "ui/LayersPanel.h"
#include "ui/LayersPanelModel.h"
#include "ui/ViewUtilities.h"

#include "support/FileHelpers.h"

#include "AppTestSupport.h"
#include "WindowFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace kestrova;

namespace {

// The name matters beyond display: the fixture finds items and their ids by it, so names within
// one drawing should differ. The opaque red default keeps a box from counting as a white shape,
// which flattening cuts away.
Item box(const char* name, double x, double y, RGBA fill = {1, 0, 0, 1}) {
    Item item;
    item.name = QString::fromUtf8(name);
    item.kind = Kind::rect(100, 60);
    item.transform = AffineTransform::translation(x, y);
    item.fill = fill;
    return item;
}

// Variant "400" is what the messages below spell as "Regular", so family "Pacifico" is reported as
// "Pacifico Regular".
Item text(const char* name, const QString& string, const QString& family) {
    TextSpec textSpec;
    textSpec.string = string;
    textSpec.family = family;
    textSpec.variant = QStringLiteral("400");
    textSpec.size = 48;
    Item item;
    item.name = QString::fromUtf8(name);
    item.kind = Kind::text(textSpec);
    item.transform = AffineTransform::translation(40, 40);
    item.fill = RGBA{0, 0, 0, 1};
    return item;
}

// The 300 by 200 size is stated here by hand beside the file's bytes, so another fixture picture
// needs its own numbers.
Item picture(const char* name) {
    Item item;
    item.name = QString::fromUtf8(name);
    item.kind =
        Kind::image(ImageSpec{kestrova::testing::contents(QStringLiteral(
                                  KESTROVA_FIXTURES_DIR "/pictures/two-colours-300x200.gif")),
                              300, 200});
    return item;
}

Item group(const char* name, QList<Item> children) {
    Item item;
    item.name = QString::fromUtf8(name);
    item.kind = Kind::group(std::move(children));
    return item;
}

// Adds staging by item name to the window fixture: stage() fills the drawing and sets the
// selection, id() finds an item again afterwards, and click() presses inspector buttons the way a
// person would.
class RefusalTest : public kestrova::testing::UntitledWindowFixture {
protected:
    void click(const QString& title) {
        // Takes the first visible button whose title matches exactly and skips hidden ones with
        // the same title. When none is found the failure is recorded but the test runs on, so the
        // beep check of that case fails as well.
        for (TextButton* button : descendants<TextButton>(win->inspector()))
            if (button->title() == title && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
                return;
            }
        ADD_FAILURE() << "no visible button " << title.toStdString();
    }
    // Puts the items in the drawing, selects the named ones and empties
    // the history.
    void stage(QList<Item> items, const QStringList& selected) {
        doc->insert(items, QStringLiteral("Insert"), false);
        QList<Uuid> ids;
        // Looks through allItems() rather than the top level, so a child such as "B" inside group
        // "G" can be selected too. A name that matches nothing is passed over silently.
        for (const Item& item : doc->drawing.allItems())
            if (selected.contains(item.name)) ids.append(item.id);
        doc->setSelection(ids);
        // Leaves the staging itself out of the history, so an undo in a case can only reach what
        // that case did afterwards.
        doc->undoManager()->removeAllActions();
    }
    Uuid id(const QString& name) const {
        // The first match wins, nested items included; without one the result is a default Uuid.
        for (const Item& item : doc->drawing.allItems())
            if (item.name == name) return item.id;
        return {};
    }
};

// Each refusal: what the window holds, what the person does, and what the
// status line then says; every one also beeps once and changes nothing.
TEST_F(RefusalTest, EveryBeepingRefusalShowsItsReasonInTheStatusLine) {
    ScriptedFileDialogs dialogs;
    const QString emptySvg = dir.filePath("empty.svg");
    // A valid SVG without any shapes. Its base name, "empty", is what the import message quotes.
    kestrova::testing::put(emptySvg, "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    // The lambdas run later, in the loop, against one shared document and window, so the order of
    // the rows can matter: no row before the paste style one may copy a style successfully. An
    // empty setUp relies on the loop having cleared the drawing.
    const struct {
        const char* what;
        std::function<void()> setUp;
        std::function<void()> run;
        QString status;
    } cases[] = {
        {"flatten of a picture", [&] { stage({picture("P")}, {"P"}); },
         [&] { send("flattenItems:"); }, "Flatten: the selection holds no shapes."},
        {"flatten of white shapes only",
         [&] {
             stage({box("W", 0, 0, {1, 1, 1, 1})}, {"W"});
         },
         [&] { send("flattenItems:"); },
         "Flatten: nothing is left once the white shapes cut away."},
        {"outline stroke without a stroke", [&] { stage({box("A", 0, 0)}, {"A"}); },
         [&] { send("outlineStrokeItems:"); }, "Outline Stroke: nothing selected has a stroke."},
        {"create outlines of a stand-in text",
         [&] { stage({text("T", "Hoi", "Pacifico")}, {"T"}); }, [&] { send("outlineItems:"); },
         "Create Outlines needs the font Pacifico Regular, which is not loaded."},
        {"weld with a stand-in text",
         [&] {
             // The box alone could be welded, yet one text in a missing font refuses the whole
             // union and leaves both items as they were.
             stage({box("A", 0, 0), text("T", "Hoi", "Pacifico")}, {"A", "T"});
         },
         [&] { send("unionItems:"); },
         "Union needs the font Pacifico Regular, which is not loaded."},
        {"export of nothing", [] {}, [&] { send("exportSVG:"); },
         "Export: there is nothing to export."},
        {"print picture of hidden items only",
         [&] {
             // The drawing is not empty here, which is why the message differs from the one for
             // exporting nothing.
             Item hidden = box("H", 0, 0);
             hidden.hidden = true;
             stage({hidden}, {});
         },
         [&] { send("exportPrintPNG:"); }, "Export Print PNG: nothing visible to draw."},
        {"copy style of an empty-looking group",
         [&] {
             // The group itself is visible and selected; only its single child is hidden, so there
             // is no item to take a style from.
             Item hidden = box("H", 0, 0);
             hidden.hidden = true;
             stage({group("G", {hidden})}, {"G"});
         },
         [&] { send("copyStyle:"); }, "Copy Style: the group shows no item."},
        {"paste style with nothing copied", [&] { stage({box("A", 0, 0)}, {"A"}); },
         [&] { doc->pasteStyle(); }, "Paste Style: no style has been copied."},
        {"rename of a layer in a closed group",
         [&] {
             // Collapsing comes after staging because the group's row must exist first. "B" stays
             // selected while its row is folded away inside "G", leaving no visible row to rename.
             stage({group("G", {box("A", 0, 0), box("B", 0, 80)})}, {"B"});
             LayersPanel* layers = win->layers();
             layers->outline()->collapse(layers->model()->indexOf(id("G")));
         },
         [&] { send("renameLayer:"); }, "Rename: the selected layer is inside a closed group."},
        {"undo during a drag",
         [&] {
             stage({box("A", 0, 0)}, {"A"});
             // Staging emptied the history, so the nudge supplies something to undo, and closing
             // its group finishes that step before the gesture begins. The refusal therefore comes
             // from the open gesture and not from an empty history.
             doc->nudge(5, 0);
             doc->undoManager()->closeGroup();
             doc->beginGesture();
         },
         [&] { doc->undoManager()->undo(); }, "Undo waits until the edit in progress ends."},
        {"align of a single item off every artboard",
         [&] { stage({box("A", 90000, 90000)}, {"A"}); }, [&] { doc->align(AlignEdge::left); },
         "Align: a single item lines up with its artboard, and it lies on none."},
        {"die line of nothing", [] {}, [&] { doc->dieLineSelection(6, 3, false); },
         "Die Line: nothing is selected."},
        {"die line of hidden items only",
         [&] {
             // A group is selected, so this gets past the "nothing is selected" refusal of the row
             // above and fails only because its one child is hidden.
             Item hidden = box("H", 0, 0);
             hidden.hidden = true;
             stage({group("G", {hidden})}, {"G"});
         },
         [&] { doc->dieLineSelection(6, 3, false); },
         "Die Line: the selection puts no ink on the page."},
        {"die line with an unreadable offset",
         [&] {
             stage({box("A", 0, 0)}, {"A"});
             // The word is put straight into the input, and the refusal comes when the button is
             // clicked.
             win->inspector()->dieOffset->input()->setText("lots");
         },
         [&] { click("Make die line"); }, "Die Line: the offset or the smoothing is not a number."},
        {"offset with an unreadable distance",
         [&] {
             stage({box("A", 0, 0)}, {"A"});
             win->inspector()->offsetField->input()->setText("far");
         },
         [&] { click("Offset"); }, "Offset: the distance is not a number."},
        {"kerning before the first letter",
         [&] {
             stage({text("T", "Hoi", "Pacifico")}, {"T"});
             // The edit must begin before the caret is placed. With caret and anchor both at 0
             // there is no selection, and no letter stands to the left of the "H" to form a pair.
             win->canvas()->beginTextEdit(id("T"), std::nullopt, false);
             win->canvas()->caret = win->canvas()->anchor = 0;
         },
         [&] { win->canvas()->kern(10); },
         "Kerning: put the caret between two letters of one line."},
        {"import of a file with nothing in it", [&] { dialogs.openAnswers = {{emptySvg}}; },
         [&] { send("importFile:"); }, "Nothing to place from empty."},
        {"trace that found nothing", [&] { stage({picture("P")}, {"P"}); },
         [&] { doc->applyTrace(id("P"), {}); }, "Image Trace: the picture gave no shapes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes what the previous row may have left behind: an open gesture, a text edit, a
        // selection. These end before the items they refer to are removed, and the status is
        // blanked so an old message cannot satisfy the check.
        doc->cancelGesture();
        win->canvas()->leaveModes();
        doc->setSelection({});
        doc->change(QStringLiteral("Clear"), [](Drawing& d) { d.items.clear(); });
        win->showStatus({});
        c.setUp();
        // Taken after setUp, so staging and the nudge of the undo row count as the starting state.
        // The beep count is likewise compared as a difference, since feedback is shared by all
        // rows.
        const QList<Item> before = doc->drawing.items;
        const int beeps = feedback.beeps;
        c.run();
        EXPECT_EQ(feedback.beeps, beeps + 1);
        EXPECT_EQ(status(), c.status);
        EXPECT_TRUE(win->statusTimer().isActive());
        // Compares the whole item list, so a refusal that altered even one property or the order
        // would show up.
        EXPECT_EQ(doc->drawing.items, before);
    }
    // The recorder spans the whole table: both export rows must have refused before opening a save
    // panel.
    EXPECT_TRUE(dialogs.saveRequests.isEmpty());
}

// An export of text whose font is not loaded still writes the file, but the
// save panel's hint and the status line name the fonts drawn with a
// stand-in; fonts that are loaded are not named.
TEST_F(RefusalTest, ExportsNameTheFontsDrawnWithAStandIn) {
    ScriptedFileDialogs dialogs;
    // Its font is missing too, but a hidden item is not drawn, so Caveat must not turn up in the
    // warning.
    Item hidden = text("Hidden", "x", "Caveat");
    hidden.hidden = true;
    stage({text("A", "Hoi", "Pacifico"), box("B", 0, 200), text("C", "Yo", "Lobster"),
           text("D", "Hey", "Pacifico"), hidden},
          {});
    // Pacifico is used by both "A" and "D" but named once, and the fonts stand in the order the
    // drawing first uses them.
    const QString warning =
        "Not loaded, drawn with a stand-in font: Pacifico Regular and Lobster Regular.";
    const struct {
        const char* action;
        const char* file;
    } exports[] = {
        {"exportSVG:", "art.svg"}, {"exportDXF:", "art.dxf"}, {"exportPrintPNG:", "art.png"}};
    for (const auto& e : exports) {
        SCOPED_TRACE(e.action);
        dialogs.saveAnswers = {dir.filePath(e.file)};
        ASSERT_TRUE(send(e.action));
        ASSERT_FALSE(dialogs.saveRequests.isEmpty());
        // The trailing space requires further text after the warning, so the warning goes in front
        // of the usual hint and does not replace it.
        EXPECT_TRUE(dialogs.saveRequests.last().hint.startsWith(warning + ' '))
            << dialogs.saveRequests.last().hint.toStdString();
        EXPECT_TRUE(QFile::exists(dir.filePath(e.file)));
        // With a warning, the file name is followed by a full stop and the warning, as in
        // "Exported art.svg. Not loaded, ..."; without one, the status ends at the file name.
        EXPECT_EQ(status(), "Exported " + QString::fromUtf8(e.file) + ". " + warning);
    }
    // A cancelled panel leaves the warning standing in the status line.
    win->showStatus({});
    // An empty answer stands for the cancelled panel. The command still counts as performed, so
    // send() returns true although nothing is exported.
    dialogs.saveAnswers = {QString()};
    ASSERT_TRUE(send("exportSVG:"));
    EXPECT_EQ(status(), warning);
    EXPECT_EQ(feedback.beeps, 0);

    // Without stand-in text the hint and the status are as always.
    doc->setSelection({id("B")});
    dialogs.saveAnswers = {dir.filePath("box.svg")};
    ASSERT_TRUE(send("exportSVG:"));
    EXPECT_EQ(dialogs.saveRequests.last().hint,
              "Upload this SVG in Cricut Design Space. It keeps its real size.");
    EXPECT_EQ(status(), "Exported box.svg");
}

} // namespace
