// The outline checks: every line passes in order with the web font in the
// cache; without it the text stays text and the letter checks fail; an
// outline that leaves nothing selected gives the one "outline text" line.
#include "GeometryGroupRun.h"

#include "platform/NotificationCenter.h"

namespace kestrova::testing {
namespace {

const QString outlineCheckNames[] = {
    "outline text: a shape per letter",
    "outline: the o keeps its hole, the i its dot",
    "outline: letters keep colour and ink",
    "flatten letters: one shape, same ink",
};
constexpr int outlineCheckCount = int(std::size(outlineCheckNames));

class OutlineChecksLine : public GroupLines<&SelfTest::outlineChecks> {};

TEST_P(OutlineChecksLine, PassesInItsPlace) {
    ASSERT_TRUE(run->fontsReady);
    expectPassingLine(run->report, GetParam(), outlineCheckNames[GetParam()]);
}

INSTANTIATE_TEST_SUITE_P(Report, OutlineChecksLine, ::testing::Range(0, outlineCheckCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return caseName(outlineCheckNames[info.param]);
                         });

TEST(OutlineChecks, DetailsNameTheLettersAndTheDocumentEndsAsItBegan) {
    GroupRun run;
    run.run(&SelfTest::outlineChecks);
    ASSERT_EQ(run.report.lines.size(), outlineCheckCount) << run.report.text().toStdString();
    EXPECT_EQ(run.report.lines[0].detail, "H,o,i");
    // One count per letter; the o and the i have two parts each (the first
    // letter's depends on the typeface).
    const QStringList counts = run.report.lines[1].detail.split(',');
    ASSERT_EQ(counts.size(), 3);
    EXPECT_EQ(counts[1], "2");
    EXPECT_EQ(counts[2], "2");
    // The ink figures of the outline check are the same text twice.
    const QStringList inks = run.report.lines[2].detail.split(" vs ");
    ASSERT_EQ(inks.size(), 2);
    EXPECT_EQ(inks[0], inks[1]);
    // "Test", "Create Outlines", "Flatten", "Delete".
    EXPECT_EQ(run.undoStepsAdded(), 4);
    EXPECT_EQ(run.document->undoManager()->undoActionName(), "Delete");
    EXPECT_TRUE(run.document->drawing.items.isEmpty());
    EXPECT_TRUE(run.document->selection().isEmpty());
}

// Without the font the command only beeps: all four checks are still made,
// the letter checks fail with empty details.
TEST(OutlineChecks, WithoutTheFontTheTextStaysAndTheLetterChecksFail) {
    GroupRun run(false);
    run.run(&SelfTest::outlineChecks);
    ASSERT_EQ(run.report.lines.size(), outlineCheckCount) << run.report.text().toStdString();
    for (int i = 0; i < outlineCheckCount; ++i)
        EXPECT_EQ(run.report.lines[i].name, outlineCheckNames[i]);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(run.report.lines[i].pass);
        EXPECT_TRUE(run.report.lines[i].detail.isEmpty());
    }
    EXPECT_GE(run.feedback.beeps, 1);
}

TEST(OutlineChecks, NothingSelectedAfterOutliningGivesOneLine) {
    GroupRun run;
    Document& document = *run.document;
    // A view that lets go of the selection whenever the drawing changes
    // under a "Create Outlines" step.
    ObserverToken dropSelection(Notifications::drawingChanged, nullptr, [&](const Notification&) {
        if (document.undoManager()->undoActionName() == "Create Outlines")
            document.setSelection({});
    });
    run.run(&SelfTest::outlineChecks);
    ASSERT_EQ(run.report.lines.size(), 1) << run.report.text().toStdString();
    EXPECT_EQ(run.report.lines[0].name, "outline text");
    EXPECT_FALSE(run.report.lines[0].pass);
    EXPECT_EQ(run.report.lines[0].detail, "nothing selected");
    // Nothing is cleaned up: the outlined text stays.
    EXPECT_EQ(document.drawing.items.size(), 1);
}

} // namespace
} // namespace kestrova::testing
