/*
 * Pins down how variant strings such as "700i" are read, matched, labelled and sorted. Weight and
 * italic come from the same string, and the closest match, the label and the sort order all build
 * on these two values, so a change in reading shows up in the later tables too.
 */
#include "text/FontFamily.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

TEST(FontVariant, ReadsWeightAndItalic) {
    // The cases fit one rule: every "i" is dropped and the rest read as a signed 64-bit number,
    // with 400 if that fails; only a final "i" means italic. So "i7i0i0" is 700 and upright, and
    // one past the largest value falls back to 400.
    const struct {
        const char* variant;
        std::int64_t weight;
        bool italic;
    } cases[] = {
        {"400", 400, false},
        {"400i", 400, true},
        {"700i", 700, true},
        {"0700", 700, false},
        {"+300", 300, false},
        {"-100", -100, false},
        {"i", 400, true},
        {"", 400, false},
        {"bold", 400, false},
        {"700I", 400, false},
        {"i7i0i0", 700, false},
        {"+-5", 400, false},
        {"-", 400, false},
        {" 400", 400, false},
        {"9223372036854775807", INT64_MAX, false},
        {"9223372036854775808", 400, false},
        {"-9223372036854775808", INT64_MIN, false},
        {"٤٠٠", 400, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FontVariant::weight(QString::fromUtf8(c.variant)), c.weight) << c.variant;
        EXPECT_EQ(FontVariant::isItalic(QString::fromUtf8(c.variant)), c.italic) << c.variant;
    }
}

TEST(FontFamily, ClosestVariant) {
    // Matching the slant comes before weight: "400i" picks "700i" over "400". On equal distance
    // the earlier variant wins, so 500 between 400 and 600 gives "400". Without variants the
    // answer is "400", whatever was wanted.
    const struct {
        QStringList variants;
        const char* wanted;
        const char* expected;
    } cases[] = {
        {{}, "400", "400"},
        {{}, "700i", "400"},
        {{"400", "600"}, "500", "400"},
        {{"400", "400i"}, "700", "400"},
        {{"400", "700i"}, "400i", "700i"},
        {{"300", "500"}, "bold", "300"},
        {{"100", "700", "900"}, "700", "700"},
        {{"100i", "300", "900i"}, "800i", "900i"},
        // Extreme weights neither overflow nor wrap around.
        {{"-9223372036854775808", "9223372036854775807"},
         "9223372036854775000",
         "9223372036854775807"},
        {{"9223372036854775807", "400"}, "-9223372036854775808", "400"},
    };
    for (const auto& c : cases) {
        const FontFamily family{"F", "", c.variants};
        EXPECT_EQ(family.closest(QString::fromUtf8(c.wanted)), QString::fromUtf8(c.expected))
            << c.wanted << " in " << c.variants.join(',').toStdString();
    }
}

TEST(FontFamily, VariantLabels) {
    // Labels follow the weight as read, so "0700" is Bold. An italic 400 drops "Regular", and a
    // weight without a name shows its number.
    const struct {
        const char* variant;
        const char* label;
    } cases[] = {
        {"100", "Thin"},
        {"200", "ExtraLight"},
        {"300", "Light"},
        {"400", "Regular"},
        {"400i", "Italic"},
        {"500", "Medium"},
        {"600i", "SemiBold Italic"},
        {"700i", "Bold Italic"},
        {"800", "ExtraBold"},
        {"900", "Black"},
        {"450", "450"},
        {"450i", "450 Italic"},
        {"-100", "-100"},
        {"i", "Italic"},
        {"700I", "Regular"},
        {"0700", "Bold"},
        {"x", "Regular"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FontFamily::variantLabel(QString::fromUtf8(c.variant)), c.label) << c.variant;
}

TEST(FontVariant, SortsLighterFirstThenUpright) {
    QStringList variants = {"700", "400i", "100i", "400", "100"};
    FontVariant::sort(variants);
    EXPECT_EQ(variants, (QStringList{"100", "100i", "400", "400i", "700"}));
    // Weight decides before slant: the italic 100 still precedes the upright 300.
    QStringList mixed = {"300", "100i"};
    FontVariant::sort(mixed);
    EXPECT_EQ(mixed, (QStringList{"100i", "300"}));
    // Equal keys keep their order (both read as weight 400, upright).
    QStringList equal = {"bold", "400", "regular"};
    FontVariant::sort(equal);
    EXPECT_EQ(equal, (QStringList{"bold", "400", "regular"}));
}

} // namespace
} // namespace kestrova
