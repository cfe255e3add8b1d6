// The die-line preview is computed once per burst of changes, 0.12 s after
// the last refresh, and cleared at once without a selection.
#include "inspector/InspectorSupport.h"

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
    ASSERT_TRUE(canvas->dieLinePreview.has_value());
    EXPECT_EQ(panel->dieInfo->text(), "1 shape · " + panel->dieInfo->text().section("· ", 1));
    EXPECT_TRUE(panel->dieInfo->text().endsWith(" points"));
}

TEST_F(InspectorTest, ClearedSelectionRemovesThePreviewAtOnce) {
    add({rect(0, 0, 30, 30, red)});
    panel->diePreviewCheck->setChecked(true);
    panel->diePreviewCheck->click();
    panel->diePreviewCheck->click(); // back on, computed without waiting
    ASSERT_TRUE(canvas->dieLinePreview.has_value());
    doc->setSelection({});
    EXPECT_FALSE(panel->dieLineTimer->isActive());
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

// A path item whose outline has far more points than a preview outlines at
// once: a ring of 30,000 corners wobbling round a circle of radius 100 at
// (150, 150).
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
