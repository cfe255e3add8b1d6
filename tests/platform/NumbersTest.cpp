/*
 * Checks that number formatting and parsing give the same results whatever the locale, and that
 * turning doubles into integers stays in range. The fixed-decimals cases come from one table run
 * through a parameterized test. The locale test uses a fixture that installs comma-decimal locales
 * before its body and takes them out after it; the other tests call the functions directly.
 */
#include "platform/Numbers.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>

using namespace kestrova;

namespace {

// A numpunct that writes a comma as the decimal point, as a German user's
// environment would, without needing an installed system locale.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups of three digits: a stream using this locale would write 1234.5 as 1.234,5.
    std::string do_grouping() const override { return "\3"; }
};

class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // The new locale owns the facet and deletes it with its last copy, so nothing here frees
        // it. A locale built this way has no name and cannot be relied on to change the C
        // library's locale too, so that one is set separately below.
        saved_ = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
        savedQt_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // best effort: may not be installed
    }
    void TearDown() override {
        std::locale::global(saved_);
        QLocale::setDefault(savedQt_);
        std::setlocale(LC_NUMERIC, "C");
    }
    std::locale saved_;
    QLocale savedQt_;
};

} // namespace

struct FixedCase {
    double value;
    int decimals;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FixedCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const FixedCase& c, std::ostream* os) {
    *os << c.value << " with " << c.decimals;
}

class FormatFixed : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixed, FollowsTheFixedDecimalsRule) {
    const FixedCase& c = GetParam();
    EXPECT_EQ(formatFixed(c.value, c.decimals), QString::fromLatin1(c.expected))
        << c.value << " with " << c.decimals;
}

// 0.125, 0.375 and -1.25 are exact in binary and so true ties, which go to the even digit: 0.12,
// 0.38 and -1.2. Trailing zeros and a negative sign on zero are dropped, large values get no
// exponent, and NaN and infinity become 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatFixed,
    ::testing::Values(FixedCase{1.5, 2, "1.5"}, FixedCase{2.0, 3, "2"}, FixedCase{0.125, 2, "0.12"},
                      FixedCase{0.375, 2, "0.38"}, FixedCase{-0.0001, 2, "0"},
                      FixedCase{-0.0, 1, "0"}, FixedCase{-1.25, 1, "-1.2"},
                      FixedCase{100, 0, "100"}, FixedCase{10.10, 3, "10.1"},
                      FixedCase{1e21, 0, "1000000000000000000000"},
                      FixedCase{std::numeric_limits<double>::quiet_NaN(), 2, "0"},
                      FixedCase{std::numeric_limits<double>::infinity(), 2, "0"}));

TEST(FormatShortest, RoundTripsAndDropsIntegralFractions) {
    EXPECT_EQ(formatShortest(2.0), "2");
    EXPECT_EQ(formatShortest(-0.0), "0");
    EXPECT_EQ(formatShortest(0.1), "0.1");
    for (double v : {0.1, 1.0 / 3.0, 612.0 * 25.4 / 72.0, 1e-300, 123456789.125}) {
        auto back = parseDouble(formatShortest(v));
        ASSERT_TRUE(back.has_value());
        // Compared exactly, not nearly: the text must carry enough digits to read back as the same
        // double.
        EXPECT_EQ(*back, v);
    }
}

TEST(ParseDouble, AcceptsPlainNumbersOnly) {
    EXPECT_EQ(parseDouble(std::string_view("1.5")), 1.5);
    EXPECT_EQ(parseDouble(std::string_view(" -2 ")), -2);
    EXPECT_EQ(parseDouble(std::string_view("+.5")), 0.5);
    EXPECT_EQ(parseDouble(std::string_view("1e3")), 1000);
    // A value too large for a double, such as 1e999, is refused rather than read as infinity, and
    // at most one sign may lead.
    for (const char* bad : {"", " ", "1,5", "1.5x", "nan", "inf", "-inf", "1e999", "--1", "+-1"})
        EXPECT_FALSE(parseDouble(std::string_view(bad)).has_value()) << bad;
    EXPECT_FALSE(parseDouble(QStringView(u"１")).has_value()); // full-width digit
}

TEST_F(CommaLocale, FormattingAndParsingIgnoreTheLocale) {
    EXPECT_EQ(formatFixed(1.5, 2), QStringLiteral("1.5"));
    EXPECT_EQ(formatFixed(1234.5, 1), QStringLiteral("1234.5"));
    EXPECT_EQ(formatShortest(0.25), "0.25");
    EXPECT_EQ(parseDouble(std::string_view("1.5")), 1.5);
    EXPECT_FALSE(parseDouble(std::string_view("1,5")).has_value());
}

TEST(ClampToInt, GuardsOutOfRangeAndNaN) {
    EXPECT_EQ(clampToInt64(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(clampToInt64(-1e300), std::numeric_limits<std::int64_t>::min());
    // The second argument is what NaN turns into. The next line shows that fractions are cut
    // toward zero: -3.9 gives -3, not -4.
    EXPECT_EQ(clampToInt64(std::nan(""), 7), 7);
    EXPECT_EQ(clampToInt64(-3.9), -3);
    EXPECT_EQ(clampToInt(4e9), std::numeric_limits<int>::max());
    EXPECT_EQ(clampToInt(std::numeric_limits<double>::infinity()), std::numeric_limits<int>::max());
}
