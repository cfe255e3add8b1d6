// The die-line preview is computed once per burst of changes, 0.12 s after
// the last refresh, in the background whatever the size of the art, and
// cleared at once without a selection.
#include "inspector/InspectorSupport.h"

#include "model/PathGeometry.h"
#include "pathops/DieLine.h"
#include "pathops/Geometry.h"

#include <QTest>

#include <cmath>

namespace kestrova::test {
namespace {

TEST_F(InspectorTest, BurstOfSelectionChangesComputesThePreviewOnce) {
    add({rect(0, 0, 30, 30, red), rect(100, 0, 30, 30, red)});
    const QList<Uuid> both = doc->selection();
    panel->diePreviewCheck->setChecked(true);
    const int before = panel->diePreviewRuns();
    for (int i = 0; i < 5; ++i)
        doc->setSelection({both[i % 2]});
    EXPECT_EQ(panel->diePreviewRuns(), before);
    EXPECT_TRUE(panel->dieLineTimer->isActive());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->dieLineTimer->isActive(); }, 5000));
    EXPECT_EQ(panel->diePreviewRuns(), before + 1);
    awaitDiePreview();
    ASSERT_TRUE(canvas->dieLinePreview.has_value());
    EXPECT_EQ(panel->dieInfo->text(), "1 shape · " + panel->dieInfo->text().section("· ", 1));
    EXPECT_TRUE(panel->dieInfo->text().endsWith(" points"));
}

TEST_F(InspectorTest, ClearedSelectionRemovesThePreviewAtOnce) {
    add({rect(0, 0, 30, 30, red)});
    panel->diePreviewCheck->setChecked(true);
    panel->diePreviewCheck->click();
    const int runs = panel->diePreviewRuns();
    panel->diePreviewCheck->click(); // back on, asked for without the timer's wait
    EXPECT_EQ(panel->diePreviewRuns(), runs + 1);
    EXPECT_FALSE(panel->dieLineTimer->isActive());
    awaitDiePreview();
    ASSERT_TRUE(canvas->dieLinePreview.has_value());
    // A new outline under way when the selection is cleared never shows.
    panel->dieOffset->onStep(1);
    doc->setSelection({});
    EXPECT_FALSE(panel->dieLineTimer->isActive());
    EXPECT_FALSE(canvas->dieLinePreview.has_value());
    EXPECT_EQ(panel->dieInfo->text(), "");
    awaitDiePreview();
    EXPECT_FALSE(canvas->dieLinePreview.has_value());
    EXPECT_EQ(panel->dieInfo->text(), "");
}

TEST_F(InspectorTest, MakeDieLineSwitchesThePreviewOffAndAddsTheLine) {
    add({rect(0, 0, 30, 30, red)});
    panel->diePreviewCheck->setChecked(true);
    textButton("dieline", "Make die line")->click();
    EXPECT_FALSE(panel->diePreviewCheck->isChecked());
    EXPECT_FALSE(canvas->dieLinePreview.has_value());
    EXPECT_EQ(doc->undoManager()->undoActionName(), "Die Line");
}

// 180 discs 8 pt across in 15 columns and 12 rows, 12 pt apart: a few
// thousand points of ink, outlined within a few hundredths of a second.
QList<Item> discs() {
    QList<Item> items;
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 15; ++column) {
            Item disc;
            disc.kind = Kind::ellipse(8, 8);
            disc.fill = red;
            disc.transform = AffineTransform::translation(12 * column, 12 * row);
            items.append(disc);
        }
    return items;
}

// Typed into a die-line field and committed with Return, as at the keyboard.
void commitTyped(Field* field, const QString& text) {
    field->input()->setFocus();
    field->input()->selectAll();
    QTest::keyClicks(field->input(), text);
    QTest::keyClick(field->input(), Qt::Key_Return);
}

// Even small art is never outlined while the window waits: after each key
// the preview is still the last one; the outline for the newest settings
// then arrives once, the same as one made from scratch.
TEST_F(InspectorTest, SmallArtIsPreviewedInTheBackgroundNewestSettingsOnly) {
    setUnit(Unit::pt);
    add(discs());
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    panel->dieSmooth->setText("1");
    const auto fromScratch = [&](double offset) {
        Geometry::resetShared();
        return toPath(PathOps::dieLine(doc->orderedSelection(), offset, 1, false));
    };

    const int shown = panel->diePreviewsShown();
    commitTyped(panel->dieOffset, "2");
    EXPECT_TRUE(panel->diePreviewCheck->isChecked());
    EXPECT_FALSE(canvas->dieLinePreview.has_value()); // not yet: the key has been handled
    EXPECT_EQ(panel->diePreviewsShown(), shown);
    awaitDiePreview();
    ASSERT_EQ(panel->diePreviewsShown(), shown + 1);
    ASSERT_TRUE(canvas->dieLinePreview.has_value());
    const Path atTwo = *canvas->dieLinePreview;
    EXPECT_TRUE(atTwo == fromScratch(2));

    // Three steps up: the preview for 2 stays until the one for 5 arrives,
    // and those for 3 and 4 never do.
    for (int step = 0; step < 3; ++step) {
        QTest::keyClick(panel->dieOffset->input(), Qt::Key_Up);
        ASSERT_TRUE(canvas->dieLinePreview.has_value());
        EXPECT_TRUE(*canvas->dieLinePreview == atTwo);
    }
    EXPECT_EQ(panel->dieOffset->text(), "5");
    EXPECT_EQ(panel->diePreviewsShown(), shown + 1);
    awaitDiePreview();
    QTest::qWait(50);
    EXPECT_EQ(panel->diePreviewsShown(), shown + 2);
    ASSERT_TRUE(canvas->dieLinePreview.has_value());
    EXPECT_TRUE(*canvas->dieLinePreview == fromScratch(5));
    EXPECT_NEAR(canvas->dieLinePreview->pathBoundingBox().width(), 14 * 12 + 8 + 2 * 5, 0.1);
}

// Large art: a path item, a ring of 30,000 corners wobbling round a circle
// of radius 100 at (150, 150).
Item wobblyRing() {
    SubPath ring;
    ring.closed = true;
    constexpr int corners = 30000;
    for (int i = 0; i < corners; ++i) {
        const double a = 2 * M_PI * i / corners, r = 100 + 0.3 * std::sin(600 * a);
        const Point p{150 + r * std::cos(a), 150 + r * std::sin(a)};
        ring.nodes.append(PathNode(p, p, p));
    }
    Item item;
    item.kind = Kind::path({ring});
    item.fill = red;
    item.strokeWidth = 1;
    return item;
}

// The window goes on while large art is outlined: the preview arrives
// later, from the newest settings only, and not at all once it was switched
// off.
TEST_F(InspectorTest, LargeArtIsPreviewedInTheBackgroundNewestSettingsOnly) {
    setUnit(Unit::pt);
    add({wobblyRing()});
    panel->dieOffset->onCommit("2");
    EXPECT_TRUE(panel->diePreviewCheck->isChecked());
    EXPECT_FALSE(canvas->dieLinePreview.has_value()); // not yet: the handler has returned
    panel->dieOffset->onStep(3);
    panel->dieOffset->onStep(3);
    EXPECT_EQ(panel->dieOffset->text(), "8");
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->dieLinePreview.has_value(); }, 20000));
    // Delivered once, for an offset of 8 round the ring's outer radius of 100.3.
    EXPECT_NEAR(canvas->dieLinePreview->pathBoundingBox().width(), 2 * 108.3, 0.2);
    EXPECT_TRUE(panel->dieInfo->text().startsWith("1 shape · "));
    panel->dieLineRunner->waitForIdle();
    QTest::qWait(50);
    EXPECT_NEAR(canvas->dieLinePreview->pathBoundingBox().width(), 2 * 108.3, 0.2);

    // Switched off while an outline is under way: nothing shows up later.
    panel->dieOffset->onStep(1);
    panel->diePreviewCheck->click();
    EXPECT_FALSE(canvas->dieLinePreview.has_value());
    panel->dieLineRunner->waitForIdle();
    QTest::qWait(50);
    EXPECT_FALSE(canvas->dieLinePreview.has_value());
    EXPECT_EQ(panel->dieInfo->text(), "");
}

} // namespace
} // namespace kestrova::test
