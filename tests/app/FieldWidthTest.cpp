// Every number field of the inspector shows its whole value at the panel's
// 240-point width: for long-ish values of each field, in the unit that
// makes them longest, the text's advance fits the input's visible width.

#include "app/WindowController.h"
#include "document/Document.h"
#include "inspector/Inspector.h"
#include "platform/UndoManager.h"
#include "text/FontStore.h"
#include "ui/Field.h"

#include "support/FileHelpers.h"

#include "AppTestSupport.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kestrova;
using kestrova::testing::contents;

namespace {

class FieldWidthTest : public kestrova::testing::UntitledWindowFixture {
protected:
    void SetUp() override {
        UntitledWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        win->window()->resize(1280, 820);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win->window()));
        settle();
    }
    static void settle() {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }
};

// The room a line edit without a frame draws its text in: its width less
// its text margins and the two pixels Qt keeps at each side.
int visibleWidth(const QLineEdit* input) {
    const QMargins m = input->textMargins();
    return input->contentsRect().width() - m.left() - m.right() - 2 * 2;
}

// The line edit shows its text from the first character only while the
// text, a pixel and the caret fit; beyond that it scrolls the start away.
bool showsWhole(const QLineEdit* input, const QString& text) {
    return input->fontMetrics().horizontalAdvance(text) + 1 + 1 <= visibleWidth(input);
}

TEST_F(FieldWidthTest, EveryFieldShowsItsWholeValueAtThePanelsWidth) {
    Item box;
    box.kind = Kind::rect(100, 100, 4);
    box.fill = RGBA{1, 0, 0, 1};
    box.stroke = RGBA{0, 0, 0, 1};
    box.strokeWidth = 2;
    Item words;
    TextSpec hoi = doc->textDefaults;
    hoi.string = QStringLiteral("Hoi");
    words.kind = Kind::text(hoi);
    Item photo;
    photo.kind = Kind::image(
        ImageSpec{contents(KESTROVA_FIXTURES_DIR "/pictures/two-colours-300x200.gif"), 150, 100});
    doc->insert({box, words, photo}, QStringLiteral("Insert"), false);
    doc->addBoard(Rect{0, 0, 200, 200});
    const Uuid board = doc->drawing.boards.front().id;
    doc->undoManager()->removeAllActions();

    Inspector* p = win->inspector();
    ASSERT_EQ(p->width(), 240);
    // Long-ish values as the fields show them: lengths in millimetres with
    // two decimals and inches with three, signs, suffixes and "Mixed".
    struct Case {
        const char* name;
        std::function<void()> select;
        Field* field;
        QStringList values;
    };
    const QStringList lengths = {"-123.45", "609.60", "12.345", "-0.125"};
    const auto shape = [&] { doc->setSelection({box.id}); };
    const auto text = [&] { doc->setSelection({words.id}); };
    const auto picture = [&] { doc->setSelection({photo.id}); };
    const auto nothing = [&] { doc->setSelection({}); };
    const auto artboard = [&] { doc->setSelectedBoard(board); };
    const QList<Case> cases = {
        {"X", shape, p->xField, lengths},
        {"Y", shape, p->yField, lengths},
        {"W", shape, p->wField, lengths},
        {"H", shape, p->hField, lengths},
        {"rotation", shape, p->rotField, {"-179.5°", "Mixed"}},
        {"radius", shape, p->radiusField, {"12.35", "Mixed"}},
        {"fill hex", shape, p->fillHex, {"FFFFFF", "Mixed"}},
        {"fill opacity", shape, p->fillOpacity, {"100%"}},
        {"stroke hex", shape, p->strokeHex, {"FFFFFF", "Mixed"}},
        {"stroke width", shape, p->strokeWidthField, {"12.25", "0.25"}},
        {"offset", shape, p->offsetField, {"0.125", "-12.50"}},
        {"die offset", shape, p->dieOffset, {"0.125", "12.50"}},
        {"die smooth", shape, p->dieSmooth, {"0.062", "12.50"}},
        {"size", text, p->sizeField, {"144.5", "1000"}},
        {"spacing", text, p->trackingField, {"-12.5%", "100%"}},
        {"line", text, p->leadingField, {"120%", "137.5%"}},
        {"threshold", picture, p->traceThreshold, {"128", "230", "255"}},
        {"noise", picture, p->traceNoise, {"25 px", "1000 px"}},
        {"paths", picture, p->tracePaths, {"50%", "100%"}},
        {"corners", picture, p->traceCorners, {"50%", "100%"}},
        {"grid", nothing, p->gridField, {"0.250", "12.70"}},
        {"canvas hex", nothing, p->canvasHex, {"Default", "FFFFFF"}},
        {"artboard X", artboard, p->boardX, lengths},
        {"artboard Y", artboard, p->boardY, lengths},
        {"artboard W", artboard, p->boardW, lengths},
        {"artboard H", artboard, p->boardH, lengths},
        {"artboard hex", artboard, p->boardHex, {"FFFFFF"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.select();
        settle();
        ASSERT_TRUE(c.field->isVisible());
        QLineEdit* input = c.field->input();
        for (const QString& value : c.values) {
            input->setText(value);
            EXPECT_TRUE(showsWhole(input, value))
                << value.toStdString() << " needs " << input->fontMetrics().horizontalAdvance(value)
                << " px, has " << visibleWidth(input);
        }
    }
}

} // namespace
