// The "document" section: unit, canvas colour, the artboard list, grid and
// the snapping switches, shown when nothing is selected.
#include "inspector/Inspector.h"

#include "inspector/SegmentedControl.h"

#include "ui/Buttons.h"
#include "ui/Field.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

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
    colourRow->addWidget(new TextButton(QStringLiteral("Default")));

    auto* boardsHeader = new QLabel(QStringLiteral("Artboards"));
    boardListView = new QWidget;
    boardList = new QVBoxLayout(boardListView);
    boardList->setContentsMargins(0, 0, 0, 0);
    boardList->setSpacing(4);

    addSection(QStringLiteral("document"), QStringLiteral("Document"),
               {units, new QLabel(QStringLiteral("Canvas colour")), colours, boardsHeader,
                boardListView, gridField, gridCheck, snapCheck, guidesCheck});
}

} // namespace kestrova
