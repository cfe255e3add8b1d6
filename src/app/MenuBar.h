#pragma once
// The menu bar, built in code from one table. Items carry action
// identifiers and send them through the command router when chosen; before
// a menu opens every item is validated along the router's chain (enabled,
// check mark, switched title). A shortcut validates before it runs.
//
// Key mapping from the table's modifiers: Command is Ctrl, Option is Alt,
// Control is Meta.

#include "model/Enums.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace kestrova {

struct MenuRow {
    enum Modifier { command = 1, shift = 2, option = 4, control = 8 };
    QString title; // empty: a separator
    QString key;   // one character, empty for none
    int modifiers = 0;
    QString action; // empty: no action (the Open Recent carrier)
    QString tool;   // pickTool: rows, the tool's raw value

    bool separator() const { return title.isEmpty(); }
    QKeySequence shortcut() const;
    // The shortcut and its twins: "=" also answers as "+", which has a key
    // of its own on some layouts and is Shift with "=" on others.
    QList<QKeySequence> shortcuts() const;
};

struct MenuDefinition {
    QString title;
    QList<MenuRow> rows;
};

namespace MenuBar {

// Identifier property of every action the menu bar makes.
inline constexpr const char* actionProperty = "kestrovaAction";

// The tool's label: name, two spaces, its key ("Move  V").
QString toolLabel(Tool tool);

// The menus in order: Kestrova, File, Edit, Object, Tools, View, Window, Help.
const QList<MenuDefinition>& table();

struct Hooks {
    // "Check for Updates…" is aimed at the update controller directly.
    std::function<void()> checkForUpdates;
    // Rebuilds the Open Recent submenu just before it opens.
    std::function<void(QMenu*)> openRecentNeedsUpdate;
};

// Builds the menu bar of `window`: every item sends its identifier along
// the router's chain with `window` as the focus when no widget has it.
QMenuBar* build(QWidget* window, const Hooks& hooks);

// Validates every action of `menu` (and its submenus) for `window`.
void validate(QMenu* menu, QWidget* window);

} // namespace MenuBar
} // namespace kestrova
