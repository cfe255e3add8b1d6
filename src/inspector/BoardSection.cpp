// The "board" section: name, size preset, position, size and colour of the
// selected artboard; and the artboard list of the document section.
#include "inspector/Inspector.h"

#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "ui/Buttons.h"
#include "ui/Field.h"
#include "ui/Swatch.h"
#include "ui/Theme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kestrova {

namespace {

const QString customSize = QStringLiteral("Custom size");

} // namespace

void Inspector::buildBoard() {
    boardPreset->setFocusPolicy(Qt::NoFocus);
    boardPreset->addItem(customSize);
    for (const PageSize& p : PageSize::presets())
        boardPreset->addItem(p.name);

    auto* geometry = new QWidget;
    auto* grid = new QGridLayout(geometry);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    grid->addWidget(boardX, 0, 0);
    grid->addWidget(boardY, 0, 1);
    grid->addWidget(boardW, 1, 0);
    grid->addWidget(boardH, 1, 1);

    addSection(QStringLiteral("board"), QStringLiteral("Artboard"),
               {boardName, boardPreset, geometry, colorBox(boardSwatch, boardHex)});
}

void Inspector::refreshBoards() {
    Document* d = doc();
    if (!d) return;
    const Drawing& drawing = d->drawing;

    // The list is rebuilt only when artboards come, go, move in order or
    // change their names.
    QStringList signature;
    for (const Board& b : drawing.boards)
        signature << b.id.toString() << b.name;
    if (signature != boardListNames) {
        boardListNames = signature;
        // A row may be the sender of the change that got here.
        while (QLayoutItem* item = boardList->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        QPointer<Inspector> self(this);
        for (const Board& b : drawing.boards) {
            const Uuid id = b.id;
            const Rect rect = b.rect;
            boardList->addWidget(new TextButton(QStringLiteral("  ") + b.name, [self, id, rect] {
                if (!self) return;
                if (Document* doc = self->doc()) doc->setSelectedBoard(id);
                if (self->canvas_) self->canvas_->zoomToFit(rect);
            }));
        }
        if (drawing.boards.isEmpty()) {
            auto* none = new QLabel(QStringLiteral("None: you are drawing freely on the canvas."));
            none->setWordWrap(true);
            makeCaption(none);
            boardList->addWidget(none);
        }
    }

    if (drawing.canvasColor) {
        canvasSwatch->setColor(*drawing.canvasColor);
        canvasHex->setText(drawing.canvasColor->hex().mid(1));
    } else {
        canvasSwatch->setColor(RGBA::fromColor(Theme::canvas().resolve()));
        canvasHex->setText(QStringLiteral("Default"));
    }

    if (const Board* board = d->board()) {
        const Unit unit = drawing.unit;
        boardName->setText(board->name);
        boardX->setText(unitFormat(board->rect.minX(), unit));
        boardY->setText(unitFormat(board->rect.minY(), unit));
        boardW->setText(unitFormat(board->rect.width(), unit));
        boardH->setText(unitFormat(board->rect.height(), unit));
        boardSwatch->setColor(board->color);
        boardHex->setText(board->color.hex().mid(1));
        const auto preset = PageSize::matching(Size{board->rect.width(), board->rect.height()});
        const int index = boardPreset->findText(preset ? preset->name : customSize);
        if (index >= 0) boardPreset->setCurrentIndex(index);
    }
}

void Inspector::focusBoardName() {
    if (!window()) return;
    boardName->input()->setFocus(Qt::OtherFocusReason);
    boardName->input()->selectAll();
}

} // namespace kestrova
