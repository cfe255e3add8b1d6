// The trace checks: every line passes in order on a fresh document; the run
// leaves three undo steps (Place Image, Image Trace, Flatten), the picture
// hidden and the flattened shape selected; and a picture that does not end
// up selected gives the one "place picture" line.
#include "GeometryGroupRun.h"

#include "platform/NotificationCenter.h"

namespace kestrova::testing {
namespace {

const QString traceCheckNames[] = {
    "trace circle: one shape",
    "trace circle within 0.5 px",
    "trace circle: few points",
    "trace frame: outside and hole",
    "trace frame: 4 corners each",
    "trace frame: corners within 0.5 px",
    "trace thin lines keep width",
    "trace light areas",
    "threshold 0 traces nothing",
    "trace sits on the picture",
    "traced picture hidden",
    "trace: shape and hole as separate layers",
    "flatten trace: one shape with a real hole",
};
constexpr int traceCheckCount = int(std::size(traceCheckNames));

class TraceChecksLine : public GroupLines<&SelfTest::traceChecks> {};

TEST_P(TraceChecksLine, PassesInItsPlace) {
    ASSERT_TRUE(run->fontsReady);
    expectPassingLine(run->report, GetParam(), traceCheckNames[GetParam()]);
}

INSTANTIATE_TEST_SUITE_P(Report, TraceChecksLine, ::testing::Range(0, traceCheckCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return caseName(traceCheckNames[info.param]);
                         });

// Detail texts that a reader of the report relies on.
TEST(TraceChecks, ReportsOnlyItsLinesAndLeavesTheTracedShapeSelected) {
    GroupRun run;
    run.run(&SelfTest::traceChecks);
    EXPECT_EQ(run.report.lines.size(), traceCheckCount) << run.report.text().toStdString();
    EXPECT_EQ(run.report.find("trace frame: 4 corners each")->detail, "4,4");
    EXPECT_EQ(run.report.find("trace frame: outside and hole")->detail, "2 shapes");
    EXPECT_EQ(run.report.find("trace: shape and hole as separate layers")->detail,
              "Shape 1, Hole 1");
    EXPECT_TRUE(run.report.find("threshold 0 traces nothing")->detail.isEmpty());
    EXPECT_TRUE(run.report.find("flatten trace: one shape with a real hole")
                    ->detail.startsWith("2 parts, "));

    // "Place Image", "Image Trace" and "Flatten"; the hidden picture and the
    // flattened shape stay, the shape selected.
    EXPECT_EQ(run.undoStepsAdded(), 3);
    EXPECT_EQ(run.document->undoManager()->undoActionName(), "Flatten");
    const QList<Item>& items = run.document->drawing.items;
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, "Image");
    EXPECT_TRUE(items[0].hidden);
    EXPECT_TRUE(items[1].kind.isPath());
    EXPECT_EQ(run.document->selection(), QList<Uuid>{items[1].id});
}

// A document whose views drop a selected picture: the commands on the
// picture cannot be made, one failed line stands for them.
TEST(TraceChecks, APictureThatIsNotSelectedGivesOnePlacePictureLine) {
    GroupRun run;
    Document& document = *run.document;
    ObserverToken dropPictures(Notifications::selectionChanged, nullptr, [&](const Notification&) {
        for (const Item& item : document.selectedItems())
            if (item.kind.isImage()) return document.setSelection({});
    });
    run.run(&SelfTest::traceChecks);

    ASSERT_EQ(run.report.lines.size(), 10) << run.report.text().toStdString();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(run.report.lines[i].name, traceCheckNames[i]);
    const Report::Line& last = run.report.lines.last();
    EXPECT_EQ(last.name, "place picture");
    EXPECT_FALSE(last.pass);
    EXPECT_TRUE(last.detail.isEmpty());
    // The picture stays, untraced.
    ASSERT_EQ(document.drawing.items.size(), 1);
    EXPECT_TRUE(document.drawing.items[0].kind.isImage());
    EXPECT_FALSE(document.drawing.items[0].hidden);
}

} // namespace
} // namespace kestrova::testing
