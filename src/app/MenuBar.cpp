/*
 * Turns a static table of rows into a window's menu bar and sends chosen items to the command
 * router. table() holds titles, keys and action identifiers; build() copies identifier and title
 * into properties of a QAction, and validate() reads them back when a menu opens to set the
 * enabled state, check mark and text. Triggering an item passes the router the focus widget found
 * at that moment. The update check and the Open Recent submenu bypass the router and call the
 * hooks given to build().
 */
#include "app/MenuBar.h"

#include "app/CommandRouter.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace kestrova {

// Spells the chord as portable text, whose modifier names do not depend on the user's language,
// and lets Qt parse it. Key "s" with modifiers 3 (command and shift) becomes "Ctrl+Shift+S". A row
// without a key gives an empty sequence.
QKeySequence MenuRow::shortcut() const {
    if (key.isEmpty()) return {};
    QString text;
    if (modifiers & control) text += QStringLiteral("Meta+");
    if (modifiers & command) text += QStringLiteral("Ctrl+");
    if (modifiers & option) text += QStringLiteral("Alt+");
    if (modifiers & shift) text += QStringLiteral("Shift+");
    return QKeySequence::fromString(text + key.toUpper(), QKeySequence::PortableText);
}

QList<QKeySequence> MenuRow::shortcuts() const {
    QList<QKeySequence> keys;
    if (key.isEmpty()) return keys;
    keys.append(shortcut());
    // The row is copied with its key swapped, so the twin keeps the modifiers: Zoom In answers to
    // Ctrl+= and to Ctrl++. The "=" form goes first because Qt shows an action's first shortcut in
    // the menu.
    if (key == QLatin1String("=")) {
        MenuRow plus = *this;
        plus.key = QStringLiteral("+");
        keys.append(plus.shortcut());
    }
    return keys;
}

namespace MenuBar {

// makeTable() searches for the two spaces before the key, so a label needs exactly one such pair.
// With no default case, a compiler that warns about unhandled enumerators points here when a tool
// is added.
QString toolLabel(Tool tool) {
    switch (tool) {
    case Tool::select:
        return QStringLiteral("Move  V");
    case Tool::pen:
        return QStringLiteral("Pen  P");
    case Tool::rect:
        return QStringLiteral("Rectangle  R");
    case Tool::ellipse:
        return QStringLiteral("Ellipse  O");
    case Tool::line:
        return QStringLiteral("Line  L");
    case Tool::text:
        return QStringLiteral("Text  T");
    case Tool::hand:
        return QStringLiteral("Hand  H (or hold Space)");
    case Tool::board:
        return QStringLiteral("Artboard  F");
    }
    return {};
}

namespace {

// Flags to be joined with |: O | S | C is 4 + 2 + 1 = 7.
constexpr int C = MenuRow::command;
constexpr int S = MenuRow::shift;
constexpr int O = MenuRow::option;
constexpr int K = MenuRow::control;

// Titles contain characters such as … and ⇧, hence the UTF-8 conversion. The tool stays empty
// here; the Tools menu fills it in itself.
MenuRow row(const char* title, const char* key, int modifiers, const char* action) {
    return MenuRow{
        QString::fromUtf8(title), QString::fromUtf8(key), modifiers, QString::fromUtf8(action), {}};
}
// A default row has an empty title, which is what MenuRow::separator() tests.
MenuRow separator() {
    return {};
}

// Some strings are also compared further down: build() looks for the title "Window" and, like
// validate(), for "checkForUpdates:", so they must change together. Each pair of key and modifiers
// may occur only once, since Qt treats a shortcut shared by two enabled actions of a window as
// ambiguous and triggers neither.
QList<MenuDefinition> makeTable() {
    QList<MenuDefinition> menus;
    menus.append({QStringLiteral("Kestrova"),
                  {row("About Kestrova", "", 0, "orderFrontStandardAboutPanel:"),
                   row("Check for Updates…", "", 0, "checkForUpdates:"), separator(),
                   row("Hide Kestrova", "h", C, "hide:"),
                   row("Hide Others", "h", O | C, "hideOtherApplications:"),
                   row("Show All", "", 0, "unhideAllApplications:"), separator(),
                   row("Quit Kestrova", "q", C, "terminate:")}});
    // Open Recent has a title but no action, which makes build() create a submenu for it instead
    // of an item.
    menus.append(
        {QStringLiteral("File"),
         {row("New", "n", C, "newDocument:"), row("Open…", "o", C, "openDocument:"),
          row("Open Recent", "", 0, ""), separator(), row("Close", "w", C, "performClose:"),
          row("Save", "s", C, "saveDocument:"), row("Save As…", "s", S | C, "saveDocumentAs:"),
          row("Revert to Saved", "", 0, "revertDocumentToSaved:"), separator(),
          row("Import…", "k", S | C, "importFile:"), separator(),
          row("Export SVG…", "e", S | C, "exportSVG:"),
          row("Export DXF…", "e", O | S | C, "exportDXF:"),
          row("Export Print PNG…", "", 0, "exportPrintPNG:")}});
    menus.append(
        {QStringLiteral("Edit"),
         {row("Undo", "z", C, "undo:"), row("Redo", "z", S | C, "redo:"), separator(),
          row("Cut", "x", C, "cut:"), row("Copy", "c", C, "copy:"), row("Paste", "v", C, "paste:"),
          row("Paste in Place", "v", S | C, "pasteInPlace:"),
          row("Copy Style", "c", O | C, "copyStyle:"),
          row("Paste Style", "v", O | C, "pasteStyle:"), row("Duplicate", "d", C, "duplicate:"),
          row("Delete", "", 0, "delete:"), separator(), row("Select All", "a", C, "selectAll:")}});
    // The ⇧H and ⇧V in the flip titles are plain text: those rows have no key, so the menu
    // registers no shortcut for them.
    menus.append({QStringLiteral("Object"),
                  {row("Group", "g", C, "groupItems:"),
                   row("Ungroup", "g", S | C, "ungroupItems:"),
                   separator(),
                   row("Union (Weld)", "u", O | C, "unionItems:"),
                   row("Subtract", "s", O | C, "subtractItems:"),
                   row("Intersect", "i", O | C, "intersectItems:"),
                   row("Exclude", "x", O | C, "excludeItems:"),
                   row("Flatten", "e", C, "flattenItems:"),
                   separator(),
                   row("Create Outlines", "o", S | C, "outlineItems:"),
                   row("Outline Stroke", "o", O | C, "outlineStrokeItems:"),
                   row("Offset Path…", "o", O | S | C, "offsetPath:"),
                   row("New Artboard", "", 0, "newArtboard:"),
                   row("Rename", "r", C, "renameLayer:"),
                   separator(),
                   row("Bring to Front", "]", O | C, "bringToFront:"),
                   row("Bring Forward", "]", C, "bringForward:"),
                   row("Send Backward", "[", C, "sendBackward:"),
                   row("Send to Back", "[", O | C, "sendToBack:"),
                   separator(),
                   row("Flip Horizontal  ⇧H", "", 0, "flipHorizontal:"),
                   row("Flip Vertical  ⇧V", "", 0, "flipVertical:"),
                   separator(),
                   row("Lock/Unlock", "l", S | C, "toggleLock:"),
                   row("Unlock All", "l", O | C, "unlockAll:"),
                   row("Hide/Show", "h", S | C, "toggleHidden:")}});
    MenuDefinition tools{QStringLiteral("Tools"), {}};
    for (Tool t : {Tool::select, Tool::pen, Tool::rect, Tool::ellipse, Tool::line, Tool::text,
                   Tool::hand, Tool::board}) {
        MenuRow r;
        // Qt draws the text after a tab in the shortcut column, so "Pen  P" shows "Pen" with "P"
        // in that column. The row's key stays empty: the letter is displayed, not registered.
        r.title = toolLabel(t).replace(QStringLiteral("  "), QStringLiteral("\t"));
        r.action = QStringLiteral("pickTool:");
        r.tool = toolRawValue(t);
        tools.rows.append(r);
    }
    menus.append(tools);
    menus.append(
        {QStringLiteral("View"),
         {row("Zoom In", "=", C, "zoomIn:"), row("Zoom Out", "-", C, "zoomOut:"),
          row("Zoom to Fit  ⇧1", "", 0, "zoomToFit:"),
          row("Zoom to Selection  ⇧2", "", 0, "zoomToSelection:"),
          row("Zoom to Artboards  ⇧3", "", 0, "zoomToMat:"),
          row("Real Size  ⇧0", "0", C, "zoomActual:"), separator(),
          row("Hide Layer Panel", "1", O | C, "toggleLayers:"), separator(),
          row("Show Grid", "'", C, "toggleGrid:"), row("Snap to Grid", "'", S | C, "toggleSnap:"),
          row("Smart Guides", "u", C, "toggleGuides:"), separator(),
          row("Enter Full Screen", "f", K | C, "toggleFullScreen:")}});
    menus.append(
        {QStringLiteral("Window"),
         {row("Minimize", "m", C, "performMiniaturize:"), row("Zoom", "", 0, "performZoom:")}});
    menus.append({QStringLiteral("Help"), {row("Kestrova Shortcuts", "?", C, "showHelp:")}});
    return menus;
}

// The focus the router starts from for a menu of `window`.
QWidget* focusIn(QWidget* window) {
    // The focus widget is one for the whole application and may be null or in another window; in
    // both cases the window itself stands in.
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == window ? focus : window;
}

void addWindowList(QMenu* menu, QWidget* window) {
    // The open windows follow the menu's own rows, as a windows menu lists them.
    for (QAction* a : menu->actions())
        if (a->property("kestrovaWindowItem").toBool()) {
            // actions() returned a copy of the list, so removing while looping is fine.
            // removeAction() only detaches the item, hence the separate deletion; the separator
            // carries the same mark and goes too.
            menu->removeAction(a);
            a->deleteLater();
        }
    bool first = true;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // Only visible windows known to the router are listed. A minimized window does not count
        // as hidden in Qt, so it stays in the list.
        if (!top->isWindow() || top->isHidden() || !CommandRouter::shared().windowResponder(top))
            continue;
        if (first) menu->addSeparator()->setProperty("kestrovaWindowItem", true);
        first = false;
        // "[*]" is Qt's placeholder for the unsaved mark; windowTitle() returns it unreplaced, so
        // it is cut out here.
        QAction* item =
            menu->addAction(top->windowTitle().replace(QStringLiteral("[*]"), QString()));
        item->setProperty("kestrovaWindowItem", true);
        item->setCheckable(true);
        item->setChecked(top == window);
        // Becomes null when the window is destroyed, so an item that outlives its window does
        // nothing.
        QPointer<QWidget> target = top;
        QObject::connect(item, &QAction::triggered, item, [target] {
            if (!target) return;
            target->showNormal();
            target->raise();
            target->activateWindow();
        });
    }
}

} // namespace

// Built on the first call and kept until the program ends, so references to its rows stay valid.
const QList<MenuDefinition>& table() {
    static const QList<MenuDefinition> menus = makeTable();
    return menus;
}

void validate(QMenu* menu, QWidget* window) {
    QWidget* focus = focusIn(window);
    for (QAction* a : menu->actions()) {
        const QString action = a->property(actionProperty).toString();
        // Separators, submenu items and window list entries carry no identifier and are left
        // alone.
        if (action.isEmpty() || action == QLatin1String("checkForUpdates:")) continue;
        const auto v = CommandRouter::shared().validate(action, focus, a);
        // An empty answer from the router disables the item, removes its check mark and gives it
        // back its own title.
        a->setEnabled(v && v->enabled);
        // A checkable action flips its own mark when triggered; the next validation overwrites
        // that with the state the router reports.
        a->setCheckable(v && v->checked.has_value());
        if (v && v->checked) a->setChecked(*v->checked);
        // The table's title is kept in a property because setText() below may replace the visible
        // one. Without it a switched title could not be undone.
        const QString title = a->property("kestrovaTitle").toString();
        a->setText(v && v->title ? *v->title : title);
    }
}

QMenuBar* build(QWidget* window, const Hooks& hooks) {
    auto* bar = new QMenuBar(window);
    QPointer<QWidget> owner = window;
    for (const MenuDefinition& definition : table()) {
        QMenu* menu = bar->addMenu(definition.title);
        for (const MenuRow& r : definition.rows) {
            // Must come before the test for an empty action: a separator has no action either and
            // would otherwise become a submenu.
            if (r.separator()) {
                menu->addSeparator();
                continue;
            }
            if (r.action.isEmpty()) {
                // The Open Recent carrier: its submenu is refilled before it opens.
                QMenu* recent = menu->addMenu(r.title);
                recent->setTitle(r.title);
                // The hooks are captured by value, so the caller's Hooks object need not outlive
                // build().
                QObject::connect(recent, &QMenu::aboutToShow, recent, [recent, hooks] {
                    if (hooks.openRecentNeedsUpdate) hooks.openRecentNeedsUpdate(recent);
                });
                continue;
            }
            QAction* a = menu->addAction(r.title);
            a->setProperty(actionProperty, r.action);
            a->setProperty("kestrovaTitle", r.title);
            // The Tools rows share the identifier "pickTool:", so the data is what tells their
            // actions apart.
            if (!r.tool.isEmpty()) a->setData(r.tool);
            a->setShortcuts(r.shortcuts());
            // Limits the shortcut to the window that owns this bar, so the same keys in another
            // window's bar do not clash with it.
            a->setShortcutContext(Qt::WindowShortcut);
            if (r.action == QLatin1String("checkForUpdates:")) {
                QObject::connect(a, &QAction::triggered, a, [hooks] {
                    if (hooks.checkForUpdates) hooks.checkForUpdates();
                });
                continue;
            }
            // The focus is looked up on each trigger, not when the bar is built, so the command
            // starts from the widget in use at that time.
            QObject::connect(a, &QAction::triggered, a, [a, owner, action = r.action] {
                if (!owner) return;
                // A shortcut is validated before it runs, as a menu is before it opens.
                CommandRouter::shared().tryToPerform(action, a, focusIn(owner));
            });
        }
        const bool windows = definition.title == QLatin1String("Window");
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, owner, windows] {
            if (!owner) return;
            validate(menu, owner);
            if (windows) addWindowList(menu, owner);
        });
        // Shortcuts of items left disabled by the last opening must still
        // reach the router, which validates them itself.
        QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
            for (QAction* a : menu->actions())
                if (!a->property(actionProperty).toString().isEmpty()) a->setEnabled(true);
        });
    }
    return bar;
}

} // namespace MenuBar
} // namespace kestrova
