// Bitmaps of costly items made ahead, between events, out past the canvas:
// the strips a wheel pan uncovers copy those items from them, and the
// settled picture is what a canvas that never drew before shows. An edit
// of an item drops what was made of it ahead, also while it is being made,
// and it is made again for the item as it is now.

#include "CanvasSupport.h"

#include "support/CanvasRedraw.h"
#include "support/PixelDifference.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <cstdlib>

namespace kestrova::test {
namespace {

class AheadBitmapsTest : public UnitViewTest {
protected:
    QList<Item> texts;

    void SetUp() override {
        UnitViewTest::SetUp();
        canvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        // Texts across the bottom and right edges of the 700 × 500 canvas
        // and past them, within the margin bitmaps are made ahead for, and
        // a cheap shape across the bottom edge.
        texts = {text("Roboto", "Wrelk past", 48, {40, 470}),
                 text("Roboto", "Below the edge", 40, {120, 560}),
                 text("Roboto", "Beside", 44, {660, 200})};
        add(texts);
        add({rect(300, 420, 90, 160, blue)});
        doc->setSelection({});
    }

    void wheel(QPoint angle, Qt::KeyboardModifiers modifiers = {}) {
        const QPointF at(350, 250);
        QWheelEvent e(at, canvas->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas.get(), &e);
    }
    // The window's picture once it shows the current drawing sharp and the
    // bitmaps ahead are made.
    QImage shown() {
        canvas->grab();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto& ahead = canvas->renderCache().ahead;
                return ahead && ahead->done && ahead->version == canvas->sceneVersion() &&
                       ahead->view.origin == canvas->origin() && ahead->view.zoom == canvas->zoom();
            },
            20000));
        return canvas->grab().toImage();
    }
    // A wheel pan of `notches`, settled; the bitmaps past the canvas are
    // made ahead for where it settled.
    void pan(int notches, Qt::KeyboardModifiers modifiers = {}) {
        for (int i = 0; i < std::abs(notches); ++i)
            wheel({0, notches < 0 ? -120 : 120}, modifiers);
        canvas->grab();
        ASSERT_TRUE(canvas->settlePending());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !canvas->settlePending(); }, 2000));
    }
    // What a canvas that has drawn nothing before shows at this viewport.
    QImage fresh() {
        CanvasView other(doc.get());
        other.resize(canvas->size());
        other.setViewport(canvas->zoom(), canvas->origin());
        return redrawOf(other, canvas->devicePixelRatioF());
    }
    void recolour(const Uuid& id, RGBA colour) {
        doc->change("Colour",
                    [&](Drawing& d) { d.update(id, [&](Item& item) { item.fill = colour; }); });
    }
};

TEST_F(AheadBitmapsTest, PannedStripsCopyTheItemsMadeAheadAndSettleToTheFreshPicture) {
    canvas->grab();
    EXPECT_EQ(canvas->itemBitmapsAhead(), 0); // nothing ahead before a pan
    pan(1);
    shown();
    EXPECT_GE(canvas->itemBitmapsAhead(), 2); // the texts reaching past the canvas
    struct Pan {
        const char* name;
        int notches;
        Qt::KeyboardModifiers modifiers;
    };
    const Pan pans[] = {
        {"down", -1, {}},
        {"down again", -1, {}},
        {"sideways", -1, Qt::ShiftModifier},
    };
    for (const auto& [name, notches, modifiers] : pans) {
        SCOPED_TRACE(name);
        const int copies = canvas->stripCopies();
        pan(notches, modifiers);
        const QImage settled = canvas->grab().toImage();
        EXPECT_GT(canvas->stripCopies(), copies);
        EXPECT_LE(largestDifference(settled, fresh()), 2);
        shown();
    }
}

TEST_F(AheadBitmapsTest, AnEditRedoesWhatWasMadeAheadOfTheItem) {
    struct Case {
        const char* name;
        bool midway;
        RGBA colour;
    };
    const Case cases[] = {
        {"an edit while the item's bitmap is being made", true, red},
        {"an edit after the bitmaps were made", false, RGBA{0.1, 0.6, 0.2, 1}},
    };
    canvas->grab();
    for (const auto& [name, midway, colour] : cases) {
        SCOPED_TRACE(name);
        const Uuid id = texts[1].id; // wholly below the canvas
        // One band per piece: the item is caught part way.
        if (midway) canvas->settlePieceMs = 0;
        pan(midway ? 1 : 8); // up, the text past the canvas's bottom
        if (midway) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const auto& ahead = canvas->renderCache().ahead;
                    return ahead && ahead->banded && ahead->next > 0 &&
                           doc->drawing.items[ahead->next - 1].id == id;
                },
                20000));
        } else {
            shown();
            ASSERT_TRUE(canvas->renderCache().itemBitmaps.contains(id));
        }
        const int ahead = canvas->itemBitmapsAhead();
        recolour(id, colour);
        shown();
        canvas->settlePieceMs = 8;
        EXPECT_GT(canvas->itemBitmapsAhead(), ahead);
        ASSERT_TRUE(canvas->renderCache().itemBitmaps.contains(id));
        EXPECT_EQ(canvas->renderCache().itemBitmaps.value(id).item,
                  *doc->drawing.find(id)); // made for the item as it is now

        const int copies = canvas->stripCopies();
        pan(-8);
        const QImage settled = canvas->grab().toImage();
        EXPECT_GT(canvas->stripCopies(), copies);
        EXPECT_LE(largestDifference(settled, fresh()), 2);
    }
}

} // namespace
} // namespace kestrova::test
