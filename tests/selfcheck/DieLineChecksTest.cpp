// The die-line checks: every line passes in order on a fresh document, the
// document keeps its items with the run's undo steps, and a die line that
// does not end up selected drops the export checks.
#include "GeometryGroupRun.h"

#include "model/PathGeometry.h"
#include "pathops/DieLine.h"
#include "platform/NotificationCenter.h"
#include "selfcheck/DieLineChecks.h"

namespace kestrova::testing {
namespace {

const QString dieLineCheckNames[] = {
    "die line grows by the offset",
    "die line: gaps stay unsmoothed",
    "die line: smoothing bridges a gap",
    "die line fills holes",
    "die line keeps holes when asked",
    "die line: few points",
    "die line includes strokes",
    "die line hugs a see-through picture",
    "die line goes round an opaque picture's frame",
    "die line sits behind the art",
    "sticker export: Print then Cut groups",
    "sticker export: white backing in Print, magenta outline in Cut",
    "die line alone exports plainly",
    "sticker export: strokes in the print art become outlines",
    "print PNG size",
    "print PNG: see-through outside, white backing, art inside",
    "undo removes the die line",
};
constexpr int dieLineCheckCount = int(std::size(dieLineCheckNames));

class DieLineChecksLine : public GroupLines<&SelfTest::dieLineChecks> {};

TEST_P(DieLineChecksLine, PassesInItsPlace) {
    expectPassingLine(run->report, GetParam(), dieLineCheckNames[GetParam()]);
}

INSTANTIATE_TEST_SUITE_P(Report, DieLineChecksLine, ::testing::Range(0, dieLineCheckCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return caseName(dieLineCheckNames[info.param]);
                         });

TEST(DieLineChecks, LeavesTheItemsWithTestAndDeleteSteps) {
    GroupRun run;
    const Item existing = [] {
        Item item;
        item.name = "Existing";
        item.kind = Kind::rect(10, 10);
        item.fill = RGBA{1, 0, 0, 1};
        return item;
    }();
    run.document->insert({existing}, "Add", false);
    run.document->undoManager()->closeGroup();
    const int before = run.document->undoManager()->undoCount();

    run.run(&SelfTest::dieLineChecks);
    ASSERT_EQ(run.report.lines.size(), dieLineCheckCount) << run.report.text().toStdString();
    EXPECT_EQ(run.report.lines[0].detail, "-9.00,-9.00 118.00×68.00");
    EXPECT_EQ(run.report.lines[1].detail, "2 shapes");
    EXPECT_TRUE(run.report.lines[11].detail.startsWith("<?xml") ||
                run.report.lines[11].detail.startsWith("<svg"))
        << run.report.lines[11].detail.toStdString();
    EXPECT_LE(run.report.lines[11].detail.size(), 900);

    EXPECT_EQ(run.document->drawing.items, QList<Item>{existing});
    EXPECT_EQ(run.document->undoManager()->undoCount() - before, 2); // "Test", "Delete"
    EXPECT_EQ(run.document->undoManager()->undoActionName(), "Delete");
    // The undone die line went with the later "Delete": nothing to redo.
    EXPECT_FALSE(run.document->undoManager()->canRedo());
}

// In the run the die-line checks follow the trace and outline checks on the
// same document, which then holds their leftovers (a hidden picture and a
// selected shape): every line still passes.
TEST(DieLineChecks, PassAfterTheTraceAndOutlineChecksOnOneDocument) {
    GroupRun run;
    run.run(&SelfTest::traceChecks);
    run.run(&SelfTest::outlineChecks);
    const qsizetype before = run.report.lines.size();
    run.run(&SelfTest::dieLineChecks);
    ASSERT_EQ(run.report.lines.size() - before, dieLineCheckCount)
        << run.report.text().toStdString();
    for (const Report::Line& line : run.report.lines)
        EXPECT_TRUE(line.pass)
            << selfcheck::reportLine(line.name, line.pass, line.detail).toStdString();
}

// A document whose views let go of a new die line: check 10 fails, the
// export checks are left out and the undo check fails.
TEST(DieLineChecks, NoSelectedDieLineDropsTheExportChecks) {
    GroupRun run;
    Document& document = *run.document;
    ObserverToken dropDieLines(Notifications::selectionChanged, nullptr, [&](const Notification&) {
        for (const Item& item : document.selectedItems())
            if (item.name == "Die line") return document.setSelection({});
    });
    run.run(&SelfTest::dieLineChecks);

    ASSERT_EQ(run.report.lines.size(), 11) << run.report.text().toStdString();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(run.report.lines[i].name, dieLineCheckNames[i]);
    EXPECT_FALSE(run.report.lines[9].pass);
    EXPECT_EQ(run.report.lines[10].name, "undo removes the die line");
    EXPECT_FALSE(run.report.lines[10].pass);
    EXPECT_TRUE(document.drawing.items.isEmpty());
}

// The sticker lines for a die line and its art that leave nothing to print
// (both hidden): the SVG lines fail, one "print PNG" line stands for the
// two image checks.
TEST(DieLineChecks, NoPrintImageGivesOnePrintPNGLine) {
    GroupRun run;
    Item art;
    art.name = "Art";
    art.kind = Kind::rect(100, 50);
    art.fill = RGBA{0.78, 0.78, 0.78, 1};
    Item dieLine;
    dieLine.name = "Die line";
    dieLine.kind = Kind::path(PathOps::dieLine({art}, 9, 2, false));
    art.hidden = true;
    dieLine.stroke = RGBA{0, 0, 1, 1};
    dieLine.hidden = true;
    ASSERT_FALSE(dieLine.kind.asPath()->isEmpty());

    selfcheck::stickerChecks(dieLine, art, run.report.check());
    const QStringList expected{
        "sticker export: Print then Cut groups",
        "sticker export: white backing in Print, magenta outline in Cut",
        "die line alone exports plainly",
        "sticker export: strokes in the print art become outlines",
        "print PNG",
    };
    ASSERT_EQ(run.report.names(), expected) << run.report.text().toStdString();
    EXPECT_FALSE(run.report.lines[0].pass);
    EXPECT_FALSE(run.report.lines[4].pass);
    EXPECT_TRUE(run.report.lines[4].detail.isEmpty());
}

} // namespace
} // namespace kestrova::testing
