/*
 * Checks the menu bar at two levels: the static table of menus and rows, and the QMenuBar that
 * MenuBar::build makes from it. The first tests read the table for order, counts, titles and keys,
 * and look up the built actions by the command string stored in their property. The last test
 * registers a recording responder with the shared CommandRouter, validates single menus by hand as
 * opening them would, then triggers actions and compares what reached the responder. That router
 * outlives each test, so a responder registered there has to be taken out again before it goes out
 * of scope.
 */
#include "app/MenuBar.h"
#include "app/CommandRouter.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <gtest/gtest.h>

using namespace kestrova;

namespace {

// The result points into the table itself, so it relies on table() handing out storage that
// outlives the call. Titles are compared whole, including any tab, double space or ellipsis.
const MenuRow* findRow(const QString& title) {
    for (const MenuDefinition& menu : MenuBar::table())
        for (const MenuRow& row : menu.rows)
            if (row.title == title) return &row;
    return nullptr;
}

// Looks one level deep, so an action inside a submenu is not found, and each top-level entry must
// own a menu. The first match wins: the tool rows all share "pickTool:" and cannot be told apart
// this way.
QAction* findAction(QMenuBar* bar, const QString& action) {
    for (QAction* top : bar->actions())
        for (QAction* a : top->menu()->actions())
            if (a->property(MenuBar::actionProperty).toString() == action) return a;
    return nullptr;
}

} // namespace

TEST(MenuBar, MenusComeInOrderWithTheirItems) {
    QStringList titles;
    for (const MenuDefinition& menu : MenuBar::table())
        titles << menu.title;
    EXPECT_EQ(titles, (QStringList{"Kestrova", "File", "Edit", "Object", "Tools", "View", "Window",
                                   "Help"}));
    int items = 0;
    for (const MenuDefinition& menu : MenuBar::table())
        for (const MenuRow& row : menu.rows)
            items += row.separator() ? 0 : 1;
    EXPECT_EQ(items, 71); // 6 + 11 + 11 + 21 + 8 + 11 + 2 + 1
}

TEST(MenuBar, KeysMapCommandToCtrlOptionToAltAndControlToMeta) {
    struct Case {
        // Holds UTF-8 bytes, since some titles contain "…" or "⇧"; hence the fromUtf8 before each
        // comparison.
        const char* title;
        const char* action;
        QKeySequence key;
    };
    const Case cases[] = {
        {"Quit Kestrova", "terminate:", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"Hide Others", "hideOtherApplications:", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H)},
        {"Save As…", "saveDocumentAs:", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {"Export DXF…", "exportDXF:", QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_E)},
        {"Import…", "importFile:", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K)},
        {"Union (Weld)", "unionItems:", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U)},
        {"Bring Forward", "bringForward:", QKeySequence(Qt::CTRL | Qt::Key_BracketRight)},
        {"Send to Back", "sendToBack:", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_BracketLeft)},
        {"Zoom In", "zoomIn:", QKeySequence(Qt::CTRL | Qt::Key_Equal)},
        {"Zoom Out", "zoomOut:", QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {"Real Size  ⇧0", "zoomActual:", QKeySequence(Qt::CTRL | Qt::Key_0)},
        {"Hide Layer Panel", "toggleLayers:", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_1)},
        {"Show Grid", "toggleGrid:", QKeySequence(Qt::CTRL | Qt::Key_Apostrophe)},
        {"Snap to Grid", "toggleSnap:", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Apostrophe)},
        {"Enter Full Screen", "toggleFullScreen:", QKeySequence(Qt::META | Qt::CTRL | Qt::Key_F)},
        {"Kestrova Shortcuts", "showHelp:", QKeySequence(Qt::CTRL | Qt::Key_Question)},
        {"Select All", "selectAll:", QKeySequence(Qt::CTRL | Qt::Key_A)},
        // Keys the canvas owns, and Delete, which the focused view handles.
        {"Flip Horizontal  ⇧H", "flipHorizontal:", QKeySequence()},
        {"Zoom to Fit  ⇧1", "zoomToFit:", QKeySequence()},
        {"Zoom to Artboards  ⇧3", "zoomToMat:", QKeySequence()},
        {"Delete", "delete:", QKeySequence()},
        {"Check for Updates…", "checkForUpdates:", QKeySequence()},
        {"Export Print PNG…", "exportPrintPNG:", QKeySequence()},
    };
    QWidget window;
    // No menu is validated here, so the action texts are still those of the table, not ones a
    // responder supplies.
    QMenuBar* bar = MenuBar::build(&window, {});
    for (const Case& c : cases) {
        const MenuRow* row = findRow(QString::fromUtf8(c.title));
        ASSERT_TRUE(row) << c.title;
        EXPECT_EQ(row->action, c.action) << c.title;
        // The key is checked twice: as the row derives it and, further down, as build installed it
        // on the action. An empty sequence means that no shortcut may be registered.
        EXPECT_EQ(row->shortcut(), c.key) << c.title;
        QAction* a = findAction(bar, c.action);
        ASSERT_TRUE(a) << c.action;
        EXPECT_EQ(a->shortcut(), c.key) << c.title;
        EXPECT_EQ(a->text(), QString::fromUtf8(c.title));
    }
}

TEST(MenuBar, ToolsFollowTheToolOrderWithTabbedTitles) {
    // Index 4 is Tools, counting from the application menu at 0; reordering the menus breaks this
    // lookup.
    const MenuDefinition& tools = MenuBar::table()[4];
    QStringList titles, raw;
    for (const MenuRow& row : tools.rows) {
        titles << row.title;
        raw << row.tool;
        EXPECT_EQ(row.action, "pickTool:");
        // The key appears only as text after the tab, which Qt draws in the shortcut column
        // without registering a shortcut.
        EXPECT_TRUE(row.key.isEmpty());
    }
    EXPECT_EQ(titles, (QStringList{"Move\tV", "Pen\tP", "Rectangle\tR", "Ellipse\tO", "Line\tL",
                                   "Text\tT", "Hand\tH (or hold Space)", "Artboard\tF"}));
    EXPECT_EQ(raw,
              (QStringList{"select", "pen", "rect", "ellipse", "line", "text", "hand", "board"}));
    // The label has two spaces where the menu title has a tab.
    EXPECT_EQ(MenuBar::toolLabel(Tool::hand), "Hand  H (or hold Space)");
}

namespace {

class Recorder : public Responder {
public:
    // The fields are enabled, checked and title. For "groupItems:" the last two stay empty, and
    // nullopt means this responder does not answer the command.
    std::optional<Validation> validate(const QString& action) override {
        if (action == "toggleGrid:")
            return Validation{true, gridOn, gridOn ? "Hide Grid" : "Show Grid"};
        if (action == "groupItems:") return Validation{canGroup, {}, {}};
        return std::nullopt;
    }
    void perform(const QString& action, QObject* sender) override {
        performed << action;
        senders << sender;
    }
    bool gridOn = true;
    bool canGroup = false;
    QStringList performed;
    QList<QObject*> senders;
};

} // namespace

TEST(MenuBar, OpeningAMenuValidatesItsItemsAndChoosingOneTravelsTheChain) {
    QWidget window;
    Recorder controller;
    CommandRouter::shared().setWindowResponder(&window, &controller);
    int updates = 0;
    MenuBar::Hooks hooks;
    hooks.checkForUpdates = [&] { ++updates; };
    QMenuBar* bar = MenuBar::build(&window, hooks);

    QAction* grid = findAction(bar, "toggleGrid:");
    QAction* group = findAction(bar, "groupItems:");
    QAction* flatten = findAction(bar, "flattenItems:");
    MenuBar::validate(bar->actions()[5]->menu(), &window); // View
    EXPECT_TRUE(grid->isChecked());
    EXPECT_EQ(grid->text(), "Hide Grid");
    MenuBar::validate(bar->actions()[3]->menu(), &window); // Object
    EXPECT_FALSE(group->isEnabled());
    EXPECT_FALSE(flatten->isEnabled()); // nobody answers it here

    // A disabled command does nothing even when its shortcut fires.
    group->setEnabled(true);
    // Qt itself ignores trigger() on a disabled action, so the action is enabled by hand first.
    // With canGroup still false, the command must be refused on the way to the responder, which is
    // why only the grid command is recorded.
    group->trigger();
    grid->trigger();
    EXPECT_EQ(controller.performed, QStringList{"toggleGrid:"});
    // The sender that arrives is the triggered QAction itself, not the menu or the window.
    EXPECT_EQ(controller.senders, QList<QObject*>{grid});

    // "Check for Updates…" goes straight to the update controller.
    findAction(bar, "checkForUpdates:")->trigger();
    EXPECT_EQ(updates, 1);
    // The router is shared and the recorder is a local, so leaving it registered would keep a
    // dangling pointer for later tests.
    CommandRouter::shared().setWindowResponder(&window, nullptr);
}
