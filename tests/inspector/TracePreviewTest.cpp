// The trace section follows the single selected picture: with Preview on,
// a refresh starts a trace whose result the canvas draws; leaving the
// picture drops the preview.
#include "inspector/InspectorSupport.h"

#include <QTest>

namespace kestrova::test {
namespace {

TEST_F(InspectorTest, PreviewFollowsTheSelectedPicture) {
    add({picture()});
    const Uuid id = doc->selection().front();
    EXPECT_EQ(panel->traceImageID, id);
    EXPECT_EQ(panel->traceInfo->text(), "");

    panel->tracePreviewCheck->click();
    EXPECT_EQ(panel->traceInfo->text(), "Tracing…");
    panel->traceRunner->waitForIdle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas->tracePreview.has_value(); }, 5000));
    EXPECT_TRUE(panel->traceInfo->text().endsWith(" points") ||
                panel->traceInfo->text() == "Nothing to trace at this threshold");
    const Rect frame = canvas->tracePreview->frame.boundingBox();
    EXPECT_DOUBLE_EQ(frame.width(), 300);
    EXPECT_DOUBLE_EQ(frame.height(), 200);

    doc->setSelection({});
    EXPECT_FALSE(panel->traceImageID.has_value());
    EXPECT_FALSE(canvas->tracePreview.has_value());
    EXPECT_EQ(panel->traceInfo->text(), "");
}

} // namespace
} // namespace kestrova::test
