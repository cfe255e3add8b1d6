// Number text must not depend on the process locale: a German user gets
// "1.5" in files and fields, not "1,5".

#include "model/Expression.h"
#include "model/SVGPath.h"
#include "model/Unit.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <sstream>

using namespace kestrova;

namespace {

struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Installs a comma-decimal locale for C++ streams and for Qt for the
// duration of a test. (No named C locale is assumed to be installed.)
class CommaDecimalLocale : public ::testing::Test {
protected:
    void SetUp() override {
        previousStd = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
        previousQt = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // The C library's own number formatting too, where that locale exists.
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    }
    void TearDown() override {
        std::locale::global(previousStd);
        QLocale::setDefault(previousQt);
        std::setlocale(LC_NUMERIC, "C");
    }

    std::locale previousStd;
    QLocale previousQt;
};

} // namespace

TEST_F(CommaDecimalLocale, LocaleIsInEffect) {
    std::ostringstream s;
    s << 1.5;
    EXPECT_EQ(s.str(), "1,5");
    EXPECT_EQ(QLocale().toString(1.5), QStringLiteral("1,5"));
}

TEST_F(CommaDecimalLocale, WritingAndReadingKeepPointDecimals) {
    const QString d = QStringLiteral("M1.5 2.25C0.125 1000.5 -3.75 4 5 6Z");
    const QList<SubPath> paths = SVGPath::parse(d);
    EXPECT_EQ(SVGPath::write(paths, 3),
              QStringLiteral("M1.5 2.25C0.125 1000.5 -3.75 4 5 6L1.5 2.25Z"));
    EXPECT_EQ(unitFormat(100, Unit::inch), QStringLiteral("1.389"));
    EXPECT_EQ(unitFormat(1234567, Unit::pt), QStringLiteral("1234567"));
    EXPECT_EQ(evaluate(u"1.5*2"), 3.0);
    EXPECT_EQ(unitParse(QStringLiteral("1,5 in"), Unit::pt), 108.0);
    EXPECT_EQ(unitParse(QStringLiteral("1.5in"), Unit::pt), 108.0);
    Scanner sc("2.5,3.5");
    EXPECT_EQ(sc.number(), 2.5);
    EXPECT_EQ(sc.number(), 3.5);
}
