/*
 * Checks conversion between points and units, the text form of lengths, and the arithmetic
 * accepted in length fields. Most tests walk a table whose rows pair an input with its expected
 * result, an empty optional meaning that the input is refused. unitParse is tested for suffixes
 * and scaling, evaluate for the bare expression.
 */
#include "model/Unit.h"
#include "model/Expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace kestrova;

TEST(Unit, TableOfCases) {
    EXPECT_EQ(pointsPerUnit(Unit::mm), 72 / 25.4);
    EXPECT_EQ(pointsPerUnit(Unit::inch), 72);
    EXPECT_EQ(pointsPerUnit(Unit::pt), 1);
    EXPECT_EQ(unitDecimals(Unit::mm), 2);
    EXPECT_EQ(unitDecimals(Unit::inch), 3);
    EXPECT_EQ(unitDecimals(Unit::pt), 1);
}

TEST(Unit, Format) {
    struct Case {
        Unit unit;
        double points;
        const char* text;
    };
    // Trailing zeros are dropped, and a value that rounds to zero loses its minus sign. -12.25 is
    // exact in binary, so it is a true tie at one decimal, expected to give -12.2. A million is
    // written without an exponent.
    const Case cases[] = {
        {Unit::inch, 72, "1"},       {Unit::inch, 100, "1.389"}, {Unit::mm, 72, "25.4"},
        {Unit::mm, 0, "0"},          {Unit::pt, 12.26, "12.3"},  {Unit::pt, -0.01, "0"},
        {Unit::pt, -12.25, "-12.2"}, {Unit::inch, -36, "-0.5"},  {Unit::pt, 1e6, "1000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unitFormat(c.points, c.unit), QString::fromLatin1(c.text)) << c.text;
}

TEST(Unit, Parse) {
    struct Case {
        Unit unit;
        const char16_t* text;
        std::optional<double> points;
    };
    // A bare number takes the given unit, while a suffix overrides it and covers the whole
    // expression: "2*3 pt" is 6 points. A comma works as the decimal sign. "1/0" counts as 1 inch,
    // hence 72. Surrounding tabs are accepted, a line feed is not.
    const Case cases[] = {
        {Unit::inch, u"2", 144},
        {Unit::inch, u"10mm", 28.34645669291339},
        {Unit::pt, u"  1,5 IN  ", 108},
        {Unit::mm, u"3\"", 216},
        {Unit::inch, u"2*3 pt", 6},
        {Unit::inch, u"1/0", 72},
        {Unit::mm, u"\t(1+1) MM\t", 2 * 72 / 25.4},
        {Unit::pt, u"0.5in", 36},
        {Unit::inch, u"5 px", std::nullopt},
        {Unit::inch, u"5cm", std::nullopt},
        {Unit::inch, u"", std::nullopt},
        {Unit::inch, u"mm", std::nullopt},
        {Unit::inch, u"2\n", std::nullopt},
        {Unit::inch, u"1e3", std::nullopt},
        {Unit::inch, u"2 in in", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> v = unitParse(QString::fromUtf16(c.text), c.unit);
        // ASSERT ends the test on a mismatch, so *c.points below is read just when both sides hold
        // a value.
        ASSERT_EQ(v.has_value(), c.points.has_value()) << QString::fromUtf16(c.text).toStdString();
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.points) << QString::fromUtf16(c.text).toStdString();
        }
    }
}

TEST(Unit, ParseOfAnOverflowingLengthGivesNothing) {
    // 308 nines fit a double; in inches they no longer do once scaled to points.
    const QString huge = QString(308, u'9');
    EXPECT_TRUE(unitParse(huge, Unit::pt).has_value());
    EXPECT_FALSE(unitParse(huge + "in", Unit::pt).has_value());
}

TEST(Evaluate, Precedence) {
    struct Case {
        const char16_t* text;
        std::optional<double> value;
    };
    // A division by zero leaves the dividend, so "5/0*2" goes on as 5*2 = 10. Equal operators
    // group from the left: 8/2/2 is 2. Unlike unitParse, evaluate refuses a tab.
    const Case cases[] = {
        {u"12", 12},
        {u"12.5", 12.5},
        {u".5", 0.5},
        {u"5.", 5},
        {u"2*(3+4)", 14},
        {u"2*-3", -6},
        {u"2+3*4", 14},
        {u"(2+3)*4", 20},
        {u"8/2/2", 2},
        {u"10-4-3", 3},
        {u"--2", 2},
        {u"+-2", -2},
        {u"-(1+2)", -3},
        {u"1/0", 1},
        {u"5/0*2", 10},
        {u"5/-0", 5},
        {u" 1 + 2 ", 3},
        {u"(", std::nullopt},
        {u"2)", std::nullopt},
        {u"2(3)", std::nullopt},
        {u" ", std::nullopt},
        {u"", std::nullopt},
        {u"1.2.3", std::nullopt},
        {u".", std::nullopt},
        {u"3-", std::nullopt},
        {u"2*", std::nullopt},
        {u"1e3", std::nullopt},
        {u"((1)", std::nullopt},
        {u"1\t", std::nullopt},
        {u"\u0661", std::nullopt}, // a non-ASCII numeral
        {u"½", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<double> v = evaluate(QString::fromUtf16(c.text));
        ASSERT_EQ(v.has_value(), c.value.has_value()) << QString::fromUtf16(c.text).toStdString();
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value) << QString::fromUtf16(c.text).toStdString();
        }
    }
}

TEST(Evaluate, ExtremesGiveNumbersOrNothingButNeverInfinity) {
    const QString nines(300, u'9');
    EXPECT_FALSE(evaluate(nines + "*" + nines).has_value());   // overflows
    EXPECT_FALSE(evaluate(QString(400, u'9')).has_value());    // beyond a double
    // Underflow is a result, zero, whereas overflow gives nothing.
    EXPECT_EQ(evaluate("0." + QString(400, u'0') + "1"), 0.0); // below the smallest double
    // Nesting: deep enough for anything typed; beyond that nothing, and no crash.
    EXPECT_EQ(evaluate(QString(500, u'(') + "7" + QString(500, u')')), 7.0);
    EXPECT_FALSE(evaluate(QString(200000, u'(') + "7" + QString(200000, u')')).has_value());
    // An even number of signs cancels out. Long runs of signs must work although that many
    // parentheses are refused.
    EXPECT_EQ(evaluate(QString(100000, u'-') + "7"), 7.0);
}
