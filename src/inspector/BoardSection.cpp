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
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace kestrova {

namespace {

// Goes into the preset menu first, as index 0, and is found again by its text in refreshBoards()
// when the artboard's size matches no preset.
const QString customSize = QStringLiteral("Custom size");

} // namespace

void Inspector::buildBoard() {
    boardPreset->setFocusPolicy(Qt::NoFocus);
    // This entry must come before the presets: presetChosen() takes index 0 as no preset and reads
    // entry i as presets[i - 1].
    boardPreset->addItem(customSize);
    for (const PageSize& p : PageSize::presets())
        boardPreset->addItem(p.name);

    // The pointer turns null when the inspector is destroyed, so the callbacks that capture it
    // test it before they touch a member.
    QPointer<Inspector> self(this);
    // activated is sent only when the user picks an entry, not when setCurrentIndex() is called,
    // so refreshBoards() can move the menu without resizing the artboard.
    connect(boardPreset, &QComboBox::activated, this, [self](int index) {
        if (self) self->presetChosen(index);
    });
    auto* swap = new IconButton(
        Icon::swap, 28, 18, QStringLiteral("Swap width and height (portrait or landscape)"),
        [self] {
            if (!self) return;
            Document* d = self->doc();
            if (!d || !d->board()) return;
            // Only the two lengths trade places and the origin stays: an artboard at (10, 20) of
            // 300 by 500 becomes one at (10, 20) of 500 by 300. Done twice, it gives the first
            // rectangle back.
            d->updateBoard(QStringLiteral("Rotate Artboard"), [](Board& b) {
                b.rect = Rect(b.rect.minX(), b.rect.minY(), b.rect.height(), b.rect.width());
            });
        });
    auto* presetRow = new QWidget;
    auto* presetLayout = new QHBoxLayout(presetRow);
    presetLayout->setContentsMargins(0, 0, 0, 0);
    presetLayout->setSpacing(6);
    // Long preset names are cut rather than widening the panel.
    boardPreset->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    boardPreset->setMinimumContentsLength(8);
    presetLayout->addWidget(boardPreset, 1);
    presetLayout->addWidget(swap);

    boardName->onCommit = [self](const QString& text) {
        if (!self) return;
        Document* d = self->doc();
        if (!d) return;
        // Spaces and tabs go from both ends; line breaks stay.
        qsizetype first = 0, last = text.size();
        // isSpace() is true for line breaks too, so each kind of break is excluded by hand. A name
        // of two spaces, "Cover" and a tab is cut to "Cover", while a break at either end stops
        // the trimming there.
        const auto blank = [](QChar c) {
            return c.isSpace() && c != u'\n' && c != u'\r' && c != QChar::LineSeparator &&
                   c != QChar::ParagraphSeparator && c != u'\v' && c != u'\f' && c != QChar(0x85);
        };
        while (first < last && blank(text[first]))
            ++first;
        // The test against first ends the loop on text that is all blanks: the loop above has
        // already moved first up to last, and the name comes out empty.
        while (last > first && blank(text[last - 1]))
            --last;
        const QString name = text.mid(first, last - first);
        // An empty name never reaches the document. The stored name stays, and only a refresh is
        // asked for.
        if (name.isEmpty()) {
            self->refresh();
            return;
        }
        if (!d->board()) return;
        // The edit holds the local name by reference, so it may only run before updateBoard()
        // returns. An edit that is kept for later has to capture by value, as the liveDoc() edit
        // of the swatch below does.
        d->updateBoard(QStringLiteral("Rename Artboard"), [&](Board& b) { b.name = name; });
    };

    // Each geometry field reads and sets one value of the rectangle; sizes
    // are at least 1 pt, origins may be negative.
    struct GeometryField {
        Field* field;
        // Both are plain function pointers, which only lambdas without captures can convert to. An
        // entry therefore depends on nothing but its field, and set returns a new rectangle with
        // one value replaced and the other three kept.
        double (*get)(const Rect&);
        Rect (*set)(const Rect&, double);
    };
    const GeometryField geometryFields[] = {
        {boardX, [](const Rect& r) { return r.minX(); },
         [](const Rect& r, double v) { return Rect(v, r.minY(), r.width(), r.height()); }},
        {boardY, [](const Rect& r) { return r.minY(); },
         [](const Rect& r, double v) { return Rect(r.minX(), v, r.width(), r.height()); }},
        {boardW, [](const Rect& r) { return r.width(); },
         [](const Rect& r, double v) {
             // A typed 0 or -20 gives a width of 1 with the origin unchanged, and stepping down
             // stops there as well, because both callbacks go through set.
             return Rect(r.minX(), r.minY(), std::max(v, 1.0), r.height());
         }},
        {boardH, [](const Rect& r) { return r.height(); },
         [](const Rect& r, double v) {
             return Rect(r.minX(), r.minY(), r.width(), std::max(v, 1.0));
         }},
    };
    for (const GeometryField& g : geometryFields) {
        // The entry is captured by value since the array is local and gone once buildBoard()
        // returns, long before a field is used.
        g.field->onCommit = [self, g](const QString& text) {
            if (!self) return;
            Document* d = self->doc();
            if (!d) return;
            const auto value = unitParse(text, d->drawing.unit);
            // Text that is not a length changes nothing in the document and ends in a refresh.
            if (!value) {
                self->refresh();
                return;
            }
            if (!d->board()) return;
            d->updateBoard(QStringLiteral("Artboard Size"),
                           [&](Board& b) { b.rect = g.set(b.rect, *value); });
        };
        g.field->onStep = [self, g](double steps) {
            if (!self) return;
            Document* d = self->doc();
            if (!d || !d->board()) return;
            // The step is added to the rectangle's own value inside the edit, not to the field's
            // text, so rounding in the shown text does not build up over repeated steps. A
            // negative count steps down.
            const double step = steps * unitStep(d->drawing.unit);
            d->updateBoard(QStringLiteral("Artboard Size"),
                           [&](Board& b) { b.rect = g.set(b.rect, g.get(b.rect) + step); });
        };
    }

    // wireHex() has already checked the inspector and the document and parsed the text, so this
    // runs only with a valid colour. Alpha is stored as parsed.
    wireHex(boardHex, [](Inspector&, Document& d, const RGBA& colour) {
        if (!d.board()) return;
        d.updateBoard(QStringLiteral("Artboard Colour"), [&](Board& b) { b.color = colour; });
    });
    boardSwatch->onChange = [self](const RGBA& colour) {
        if (!self) return;
        Document* d = self->doc();
        if (!d) return;
        // liveDoc() hands its edit the whole drawing, not one artboard, so the selected one is
        // found again by its id. With nothing selected the loop changes no artboard.
        const std::optional<Uuid> selected = d->selectedBoard();
        self->liveDoc(QStringLiteral("Artboard Colour"), [selected, colour](Drawing& dr) {
            for (Board& b : dr.boards)
                if (selected && b.id == *selected) b.color = colour;
        });
    };

    auto* remove = new TextButton(QStringLiteral("Delete artboard"), [self] {
        if (!self) return;
        Document* d = self->doc();
        if (d && d->board()) d->deleteBoard();
    });
    auto* hint = new QLabel(QStringLiteral("Drag the name on the canvas to move it with everything "
                                           "on it. Deleting keeps the drawing."));
    hint->setWordWrap(true);
    makeCaption(hint);

    // Inspector::build() looks this section up by the key "board" to move it to the top of the
    // panel, so the two must stay the same. The rows appear in the order given here.
    addSection(QStringLiteral("board"), QStringLiteral("Artboard"),
               {boardName, presetRow, fieldRow({{boardX, 1}, {boardY, 1}}),
                fieldRow({{boardW, 1}, {boardH, 1}}), colorBox(boardSwatch, boardHex), remove,
                hint});
}

void Inspector::presetChosen(int index) {
    const QList<PageSize>& presets = PageSize::presets();
    // Index 0 is the custom entry and -1 means no entry, and neither resizes anything. With three
    // presets the valid indexes are 1 to 3.
    if (index < 1 || index > presets.size()) return;
    Document* d = doc();
    if (!d || !d->board()) return;
    const Size preset = presets[index - 1].size;
    d->updateBoard(QStringLiteral("Artboard Size"), [&](Board& b) {
        double w = preset.width, h = preset.height;
        // The artboard keeps its orientation; a square one takes the preset
        // as stored (portrait), and a square preset is applied as it is.
        const bool boardLandscape = b.rect.width() > b.rect.height();
        // With a preset stored as 600 by 800, an artboard of 500 by 300 is landscape and the
        // preset is not, so the lengths swap and it becomes 800 by 600. An artboard of 300 by 500
        // gets 600 by 800.
        if (w != h && (w > h) != boardLandscape) std::swap(w, h);
        b.rect = Rect(b.rect.minX(), b.rect.minY(), w, h);
    });
}

void Inspector::refreshBoards() {
    Document* d = doc();
    if (!d) return;
    const Drawing& drawing = d->drawing;

    // The list is rebuilt only when artboards come, go, move in order or
    // change their names.
    QStringList signature;
    // Two entries per artboard, id then name, in drawing order. Two artboards with equal names
    // still differ by id, so swapping them changes the signature.
    for (const Board& b : drawing.boards)
        signature << b.id.toString() << b.name;
    if (signature != boardListNames) {
        boardListNames = signature;
        // A row may be the sender of the change that got here.
        while (QLayoutItem* item = boardList->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                // deleteLater() acts only once control is back in the event loop. Hidden now, the
                // old row does not show among the new ones until then.
                w->hide();
                w->deleteLater();
            }
            // takeAt() passes the layout item to the caller, and deleting it leaves its widget
            // alone. That is why the widget is disposed of separately above.
            delete item;
        }
        QPointer<Inspector> self(this);
        for (const Board& b : drawing.boards) {
            // The button outlives this loop and the drawing's list can change under it, so its
            // callback holds copies and not a reference to b.
            const Uuid id = b.id;
            const Rect rect = b.rect;
            auto* row = new TextButton(QStringLiteral("  ") + b.name, [self, id, rect] {
                if (!self) return;
                if (Document* doc = self->doc()) doc->setSelectedBoard(id);
                if (self->canvas_) self->canvas_->zoomToFit(rect);
            });
            row->setTitleAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            boardList->addWidget(row);
        }
        if (drawing.boards.isEmpty()) {
            auto* none = new QLabel(QStringLiteral("None: you are drawing freely on the canvas."));
            none->setWordWrap(true);
            makeCaption(none);
            boardList->addWidget(none);
        }
    }

    // An unset colour means that the canvas follows the theme: the swatch then shows the theme's
    // colour and the field a word in place of a hex value.
    if (drawing.canvasColor) {
        canvasSwatch->setColor(*drawing.canvasColor);
        canvasHex->setText(drawing.canvasColor->hex().mid(1));
    } else {
        canvasSwatch->setColor(RGBA::fromColor(Theme::canvas().resolve()));
        canvasHex->setText(QStringLiteral("Default"));
    }

    // Without a current artboard the fields below keep the texts they last had.
    if (const Board* board = d->board()) {
        const Unit unit = drawing.unit;
        boardName->setText(board->name);
        boardX->setText(unitFormat(board->rect.minX(), unit));
        boardY->setText(unitFormat(board->rect.minY(), unit));
        boardW->setText(unitFormat(board->rect.width(), unit));
        boardH->setText(unitFormat(board->rect.height(), unit));
        boardSwatch->setColor(board->color);
        boardHex->setText(board->color.hex().mid(1));
        // The menu is derived from the size each time, so typing a preset's exact size selects
        // that preset, and any size without a match falls back to the custom entry.
        const auto preset = PageSize::matching(Size{board->rect.width(), board->rect.height()});
        const int index = boardPreset->findText(preset ? preset->name : customSize);
        if (index >= 0) boardPreset->setCurrentIndex(index);
    }
}

void Inspector::focusBoardName() {
    if (!window()) return;
    boardName->input()->setFocus(Qt::OtherFocusReason);
    // With the whole name selected, the first key typed replaces it.
    boardName->input()->selectAll();
}

} // namespace kestrova
