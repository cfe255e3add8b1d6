// Random sequences of every editing command (style, text, artboards,
// transform, flip, nudge, align) mixed with the structural ones, on random
// trees of every kind of item, some inside gestures and some with bad
// numbers: every step keeps the tree sound and every number finite, each
// command changes only what it should, and the history undoes everything
// back to the start and redoes it to the end with equal drawings and
// selections.
#include "EditFixtures.h"
#include "RandomTrees.h"

#include "document/PanelEdits.h"
#include "model/DocumentFormat.h"

using namespace kestrova;
using namespace kestrova::testing;

namespace {

// The editing commands, numbered after the structural ones.
enum Command {
    // restyling
    styleC = structuralCount,
    copyStyleC,
    pasteStyleC,
    textC,
    // artboards
    addBoardC,
    updateBoardC,
    deleteBoardC,
    // moving
    nudgeC,
    flipC,
    alignC,
    transformC,
    count
};

bool restyles(int c) {
    return c == styleC || c == pasteStyleC || c == textC;
}
bool moves(int c) {
    return c == nudgeC || c == flipC || c == alignC || c == transformC;
}
bool editsBoards(int c) {
    return c == addBoardC || c == updateBoardC || c == deleteBoardC;
}

// A number for a command: usually a sensible one, sometimes a bad one.
double number(Generator& g, double lo, double hi) {
    if (g.chance(0.08)) {
        const double bad[] = {notANumber, infinity, -infinity, 1e300, -1e300, 0};
        return bad[g.below(6)];
    }
    return g.between(lo, hi);
}

TextEdit textEdit(Generator& g) {
    switch (g.below(7)) {
    case 0:
        return TextEdits::alignText(TextAlign(g.below(3)));
    case 1:
        return TextEdits::fontSize(number(g, 1, 90), number(g, 0.5, 2));
    case 2:
        return TextEdits::fontSizeStep(number(g, -10, 10));
    case 3:
        return TextEdits::letterSpacing(number(g, -50, 50));
    case 4:
        return TextEdits::lineHeightStep(number(g, -5, 5));
    case 5:
        return TextEdits::lineHeight(number(g, 0, 200));
    default:
        return TextEdits::font("Roboto", FontFamily{"Roboto", "", {"400", "700"}});
    }
}

BoardEdit boardEdit(Generator& g) {
    switch (g.below(4)) {
    case 0:
        return BoardEdits::rename(QStringLiteral("Sheet %1").arg(g.below(3)));
    case 1:
        return BoardEdits::colour({number(g, 0, 1), 0.5, 0.5, 1});
    case 2:
        return BoardEdits::size({number(g, 10, 900), number(g, 10, 900)});
    default:
        return BoardEdits::rotate();
    }
}

void run(Document& doc, int c, Generator& g) {
    if (c < structuralCount) {
        runStructural(doc, c, g);
        return;
    }
    switch (Command(c)) {
    case styleC: {
        const std::optional<RGBA> fill = g.colour();
        const double opacity = number(g, 0, 1);
        const double width = number(g, 0, 10);
        switch (g.below(3)) {
        case 0:
            doc.styleSelection("Fill", [&](Item& i) { i.fill = fill; });
            break;
        case 1:
            doc.styleSelection("Opacity", [&](Item& i) { i.opacity = opacity; });
            break;
        default:
            doc.styleSelection("Stroke Width", [&](Item& i) { i.strokeWidth = width; });
        }
        break;
    }
    case copyStyleC:
        doc.copyStyle();
        break;
    case pasteStyleC:
        doc.pasteStyle();
        break;
    case textC: {
        const TextEdit e = textEdit(g);
        doc.updateText(e.name, e.edit);
        break;
    }
    case addBoardC:
        if (g.chance(0.5)) {
            doc.addBoard();
        } else {
            doc.addBoard(Rect(number(g, -500, 500), number(g, -500, 500), number(g, 1, 900),
                              number(g, 1, 900)));
        }
        break;
    case updateBoardC: {
        const BoardEdit e = boardEdit(g);
        doc.updateBoard(e.name, e.edit);
        break;
    }
    case deleteBoardC:
        doc.deleteBoard();
        break;
    case nudgeC:
        doc.nudge(number(g, -20, 20), number(g, -20, 20));
        break;
    case flipC:
        doc.flip(g.chance(0.5));
        break;
    case alignC:
        doc.align(AlignEdge(g.below(6)));
        break;
    case transformC: {
        const double angle = number(g, -3, 3);
        const double sx = g.chance(0.1) ? 0 : number(g, 0.2, 3);
        doc.transformSelection("Transform", [&](const Rect& b) {
            return AffineTransform::translation(-b.midX(), -b.midY()) *
                   AffineTransform::rotation(angle) * AffineTransform::scale(sx, 1) *
                   AffineTransform::translation(b.midX(), b.midY());
        });
        break;
    }
    default:
        break;
    }
}

// The item tree with every leaf's style and kind but no transforms, and
// the transforms alone: moving commands change only the second,
// restyling ones only the first.
struct Parts {
    QList<Item> shapes;
    QList<AffineTransform> transforms;
};

void split(QList<Item>& items, QList<AffineTransform>& transforms) {
    for (Item& item : items) {
        transforms.append(item.transform);
        item.transform = {};
        if (const QList<Item>* kids = item.kind.asGroup()) {
            QList<Item> children = *kids;
            split(children, transforms);
            item.kind = Kind::group(std::move(children));
        }
    }
}

Parts parts(const Drawing& d) {
    Parts p{d.items, {}};
    split(p.shapes, p.transforms);
    return p;
}

// The tree with every leaf's style and text settings left out.
QList<Item> unstyled(QList<Item> items) {
    for (Item& item : items) {
        if (const QList<Item>* kids = item.kind.asGroup()) {
            item.kind = Kind::group(unstyled(*kids));
            continue;
        }
        item.fill.reset();
        item.stroke.reset();
        item.strokeWidth = 0;
        item.opacity = 1;
        if (item.kind.isText()) item.kind = Kind::text(TextSpec{});
    }
    return items;
}

class EditingProperty : public EditTest {};

} // namespace

TEST_F(EditingProperty, RandomEditsKeepNumbersFiniteAndUndoToTheStartAndRedoToTheEnd) {
    int changedBy[count] = {};
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Generator g(seed, true);
        Document::copiedStyle().reset();
        TreeDoc t(g.tree());
        History history(t);

        for (int n = 0; n < 40; ++n) {
            if (g.chance(0.1) && !t.doc.drawing.boards.isEmpty()) {
                const auto& boards = t.doc.drawing.boards;
                t.doc.setSelectedBoard(boards[g.below(int(boards.size()))].id);
            } else if (g.chance(0.6)) {
                t.doc.setSelection(g.selection(t.doc.drawing));
            }
            const int c = g.below(count);
            SCOPED_TRACE("command " + std::to_string(c) + " at " + std::to_string(n));
            const Drawing before = t.doc.drawing;
            const QList<Uuid> selection = t.doc.selection();
            ASSERT_NO_FATAL_FAILURE(history.run(g.chance(0.15), [&] { run(t.doc, c, g); }));

            const Drawing& after = t.doc.drawing;
            ASSERT_TRUE(isSound(after));
            // Every number is finite: the file writer refuses any other.
            ASSERT_NO_THROW(DocumentFormat::writeDrawing(after));
            ASSERT_FALSE(!t.doc.selection().isEmpty() && t.doc.selectedBoard());
            if (restyles(c) || moves(c) || c == arrangeC) {
                ASSERT_EQ(t.doc.selection(), selection);
            }
            if (restyles(c)) {
                ASSERT_EQ(parts(after).transforms, parts(before).transforms);
                ASSERT_EQ(unstyled(after.items), unstyled(before.items));
                ASSERT_EQ(after.boards, before.boards);
            }
            if (moves(c)) {
                ASSERT_EQ(parts(after).shapes, parts(before).shapes);
                ASSERT_EQ(after.boards, before.boards);
            }
            if (editsBoards(c) || c == copyStyleC) {
                ASSERT_EQ(after.items, before.items);
            }
            if (!(after == before)) ++changedBy[c];
        }
        ASSERT_NO_FATAL_FAILURE(history.undoAndRedoAll());
    }
    // Every command that edits really changed drawings along the way.
    for (int c = 0; c < count; ++c) {
        if (c == copyStyleC || c == cleanC) continue;
        EXPECT_GT(changedBy[c], 5) << "command " << c;
    }
}
