// The "document" section: unit, canvas colour, the artboard list, grid and
// the snapping switches, shown when nothing is selected.
#include "inspector/Inspector.h"

#include "inspector/SegmentedControl.h"

#include "document/Document.h"
#include "ui/Buttons.h"
#include "ui/Field.h"
#include "ui/Swatch.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrova {

void Inspector::buildDocument() {
    auto* units = new QWidget;
    auto* unitRow = new QHBoxLayout(units);
    unitRow->setContentsMargins(0, 0, 0, 0);
    unitRow->setSpacing(8);
    unitRow->addWidget(new QLabel(QStringLiteral("Units")));
    unitRow->addStretch(1);
    unitRow->addWidget(unitControl);

    auto* colours = new QWidget;
    auto* colourRow = new QHBoxLayout(colours);
    colourRow->setContentsMargins(0, 0, 0, 0);
    colourRow->setSpacing(6);
    colourRow->addWidget(colorBox(canvasSwatch, canvasHex), 1);
    QPointer<Inspector> self(this);
    // Clears the stored colour instead of storing the theme's present one, so refreshBoards() goes
    // on showing the theme's colour when that changes.
    colourRow->addWidget(new TextButton(QStringLiteral("Default"), [self] {
        if (!self) return;
        if (Document* d = self->doc())
            d->change(QStringLiteral("Canvas Colour"), [](Drawing& dr) { dr.canvasColor.reset(); });
    }));

    auto* boardsHeader = new QWidget;
    auto* headerRow = new QHBoxLayout(boardsHeader);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(new QLabel(QStringLiteral("Artboards")));
    headerRow->addStretch(1);
    auto* addBoard = new IconButton(
        Icon::plus, 24, 16,
        QStringLiteral("Add an artboard (or draw one with the Artboard tool, F)"), [self] {
            if (!self) return;
            if (Document* d = self->doc()) d->addBoard();
        });
    headerRow->addWidget(addBoard);
    boardListView = new QWidget;
    // Left empty here: refreshBoards() fills it and replaces its rows when the artboards change.
    boardList = new QVBoxLayout(boardListView);
    boardList->setContentsMargins(0, 0, 0, 0);
    boardList->setSpacing(4);

    unitControl->onChange = [self](int segment) {
        if (self) self->unitChosen(segment);
    };
    for (QCheckBox* box : {gridCheck, snapCheck, guidesCheck})
        connect(box, &QCheckBox::clicked, this, [self] {
            if (self) self->togglesChanged();
        });

    gridField->onStep = [self](double steps) {
        if (!self) return;
        Document* d = self->doc();
        if (!d) return;
        // If the step is 1 and the grid size 3, five steps down give max(1, 3 - 5), which is 1.
        const double step = unitStep(d->drawing.unit);
        // Stepping never makes the grid finer than one step of the unit.
        d->change(QStringLiteral("Grid Size"),
                  [&](Drawing& dr) { dr.gridSize = std::max(step, dr.gridSize + steps * step); });
    };
    gridField->onCommit = [self](const QString& text) {
        if (!self) return;
        Document* d = self->doc();
        if (!d) return;
        const auto size = unitParse(text, d->drawing.unit);
        // Written as a negated comparison so that not-a-number is refused along with negative
        // sizes. A typed 0 is accepted, although stepping stops at one step of the unit.
        if (!size || !(*size >= 0)) return;
        d->change(QStringLiteral("Grid Size"), [&](Drawing& dr) { dr.gridSize = *size; });
    };

    wireHex(canvasHex, [](Inspector&, Document& d, const RGBA& colour) {
        d.change(QStringLiteral("Canvas Colour"), [&](Drawing& dr) {
            // Alpha in the typed text is replaced by 1, so a hex value always gives an opaque
            // canvas.
            RGBA opaque = colour;
            opaque.a = 1;
            dr.canvasColor = opaque;
        });
    });
    // The picker reports many colours during a drag, so they go through liveDoc(), which gathers
    // them into one undo step; a typed value is a single change().
    canvasSwatch->onChange = [self](const RGBA& colour) {
        if (!self) return;
        self->liveDoc(QStringLiteral("Canvas Colour"),
                      [colour](Drawing& dr) { dr.canvasColor = colour; });
    };

    addSection(QStringLiteral("document"), QStringLiteral("Document"),
               {units, new QLabel(QStringLiteral("Canvas colour")), colours, boardsHeader,
                boardListView, gridField, gridCheck, snapCheck, guidesCheck});
}

void Inspector::unitChosen(int segment) {
    Document* d = doc();
    if (!d || segment < 0 || segment > 2) return;
    // The numbers follow the order of the labels given to unitControl in the constructor: mm, in,
    // pt. Reordering the labels means changing this line and the range check above.
    const Unit unit = segment == 0 ? Unit::mm : segment == 1 ? Unit::inch : Unit::pt;
    // A unit choice also resets the grid to the unit's own default.
    d->change(QStringLiteral("Units"), [unit](Drawing& dr) {
        dr.unit = unit;
        // In points: 5 mm is about 14.17, and both inches and points get 9, an eighth of an inch.
        dr.gridSize = unit == Unit::mm ? 5 * 72 / 25.4 : 9;
    });
}

void Inspector::togglesChanged() {
    Document* d = doc();
    if (!d) return;
    const bool grid = gridCheck->isChecked();
    const bool snap = snapCheck->isChecked();
    const bool guides = guidesCheck->isChecked();
    // All three switches are written whichever box was clicked, so the boxes must match the
    // drawing beforehand, or a click on one would also change another setting.
    d->change(QStringLiteral("Settings"), [&](Drawing& dr) {
        dr.showGrid = grid;
        dr.snapToGrid = snap;
        dr.smartGuides = guides;
    });
}

} // namespace kestrova
