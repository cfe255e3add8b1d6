// The report format and the shared measures of the self-check.
#include "selfcheck/SelfTest.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

using selfcheck::close;
using selfcheck::fmt;
using selfcheck::reportLine;
using selfcheck::summaryLine;

// A detail goes in round brackets after two spaces, and an empty one leaves out the brackets and
// the spaces too. The strings pass through fromUtf8 because the × is not ASCII.
TEST(SelfCheckReport, LinesCarryTheirDetailOnPassAndFail) {
    struct Case {
        const char* name;
        bool pass;
        const char* detail;
        const char* expected;
    };
    const Case cases[] = {
        {"weld text", true, "", "PASS weld text"},
        {"weld text", false, "", "FAIL weld text"},
        {"weld keeps size", true, "1.000 × 2.000 vs 1.000 × 2.000",
         "PASS weld keeps size  (1.000 × 2.000 vs 1.000 × 2.000)"},
        {"subtract", false, "0.000 × 0.000", "FAIL subtract  (0.000 × 0.000)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reportLine(QString::fromUtf8(c.name), c.pass, QString::fromUtf8(c.detail)),
                  QString::fromUtf8(c.expected));
}

TEST(SelfCheckReport, ADetailWithLineBreaksStaysOnOneLine) {
    // Each line break turns into one space and other spaces stay: "\n" plus the two spaces of
    // indent give three, while "\r\n" counts as a single break and gives one.
    EXPECT_EQ(reportLine("artboard export size", true, "<svg\n  width=\"8.5in\"\r\n>"),
              QStringLiteral("PASS artboard export size  (<svg   width=\"8.5in\" >)"));
}

TEST(SelfCheckReport, SummaryIsAllPassedOrTheCount) {
    EXPECT_EQ(summaryLine(0), QStringLiteral("ALL PASSED"));
    EXPECT_EQ(summaryLine(0).size(), 10);
    EXPECT_EQ(summaryLine(3), QStringLiteral("3 FAILED"));
}

TEST(SelfCheckReport, CloseComparesSizesOnlyAndStrictly) {
    const Rect a(0, 0, 10, 20);
    EXPECT_TRUE(close(a, Rect(500, -40, 10, 20), 0.1)); // position ignored
    EXPECT_TRUE(close(a, Rect(0, 0, 10.09, 19.91), 0.1));
    // 10, 10.5 and 0.5 are exact in binary, so the difference equals the tolerance without
    // rounding and really tests the strict comparison. The next line does the same for the height.
    EXPECT_FALSE(close(a, Rect(0, 0, 10.5, 20), 0.5)); // equal to the tolerance fails
    EXPECT_FALSE(close(a, Rect(0, 0, 10, 20.5), 0.5));
}

TEST(SelfCheckReport, FmtWritesThreeDecimalsJoinedByTimes) {
    EXPECT_EQ(fmt(Rect(3, 4, 144, 72.25)), QStringLiteral("144.000 × 72.250"));
    // 0.0004 rounds down to 0.000 at three decimals. The position never shows, as the 3 and 4
    // above are absent from the text.
    EXPECT_EQ(fmt(Rect(0, 0, 0.0004, 1)), QStringLiteral("0.000 × 1.000"));
}

} // namespace
} // namespace kestrova
