#pragma once
// The scenes of the snapshot mode: every scene but "test" and "perf" starts
// from the demo drawing (two texts, a rounded rectangle, a circle and a
// star) in the window's document, adds what it needs, selects something,
// sets the view and, for some scenes, drives the canvas or presses
// inspector controls after a delay. Every edit is an ordinary undo step of
// the document.

#include "model/Drawing.h"
#include "model/Item.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace kestrova {

class WindowController;

namespace snapshot {

// The five demo items, built afresh (new ids) for `scene`: in "boards",
// "board" and "picker" the star is filled, unstroked and rounded.
struct DemoItems {
    Item hello;  // "Hello there"
    Item brand;  // "KESTROVA"
    Item rect;   // "Rectangle"
    Item circle; // "Ellipse"
    Item star;   // "Path"
};
DemoItems demoItems(const QString& scene);

// The second artboard of the Boards step.
Board secondBoard();

// The trace picture: a 600 × 300 grey PNG with a bold italic serif word
// and a dot in black on white, and the picture item that places it.
QByteArray tracePicture();
Item pictureItem(const QByteArray& png);

// Every button under `root` (text buttons, icon buttons and Qt's buttons
// and check boxes), depth first, each before its children, hidden ones
// included; and the title a scene finds a button by.
QList<QWidget*> buttonWalk(const QWidget* root);
QString buttonTitle(const QWidget* button);

// Stages `scene` in the controller's window (whose content was already
// resized) and schedules the scene's delayed steps. Names that no scene
// uses stage the demo drawing alone. Returns what to run once the window
// was captured (a scene that changed a user setting puts it back), or
// nothing.
std::function<void()> stageScene(const QString& scene, WindowController& controller);

} // namespace snapshot
} // namespace kestrova
