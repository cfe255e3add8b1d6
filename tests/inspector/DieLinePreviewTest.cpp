// The die-line preview is computed once per burst of changes, 0.12 s after
// the last refresh, and cleared at once without a selection.
#include "inspector/InspectorSupport.h"

#include <QTest>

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

} // namespace
} // namespace kestrova::test
