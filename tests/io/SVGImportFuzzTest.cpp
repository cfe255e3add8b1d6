// Replays deterministically mutated SVG documents through the reader:
// nothing may crash or hang, and whatever is read must be usable drawing
// content (finite geometry, valid colours, opacities within 0…1, groups of
// two or more items).

#include "io/svg/SVGImport.h"

#include "io/SVGImportSupport.h"
#include "pathops/Geometry.h"
#include "support/MutatedInputs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace kestrova {
namespace {

// Grammar bytes, tokens and numbers that matter to the SVG reader.
test::Mutations svgMutations() {
    test::Mutations m;
    m.alphabet = "<>/=\"' {}();:,.#-+e0123456789&!?[]%\n\tgx";
    // Opening and closing halves are separate tokens, and several stop inside an attribute or a
    // call, so one insertion can unbalance the markup. Some only matter together, such as the
    // entity declaration and `&e;`.
    m.tokens = {"<g>",
                "</g>",
                "<text>",
                "</text>",
                "<tspan x='1'>",
                "</tspan>",
                "<defs>",
                "</defs>",
                "<style>",
                "</style>",
                "<![CDATA[",
                "]]>",
                " transform='",
                " class='a'",
                " style='",
                "rotate(",
                "matrix(",
                "scale(1e300)",
                "<rect width='5' height='5'/>",
                "<svg viewBox='",
                "&amp;",
                "&e;",
                "<!ENTITY e 'x'>",
                "<!DOCTYPE svg [",
                "]>",
                "display='none'",
                "rgb(",
                "url(#a)",
                "<path d='M0 0C",
                "<polygon points='",
                " font-size='",
                " text-anchor='end'"};
    // The edges of number parsing: 1e308 is near the largest double, so a further factor of ten
    // overflows, 1e-320 is subnormal, and twenty nines exceed a 64-bit integer.
    m.numbers = {"1e308", "-1e308", "1e-320", "NaN", "inf", "99999999999999999999",
                 "-0",    ".5e",    "0x10"};
    return m;
}

// Adds to `count` for groups as well as their members, so a group of two paths adds 3. The result
// goes through a reference because ASSERT macros need a function returning void.
void expectUsable(const QList<Item>& items, const std::string& input, int& count) {
    for (const Item& item : items) {
        ++count;
        ASSERT_TRUE(item.transform.isFinite()) << input;
        ASSERT_TRUE(std::isfinite(item.strokeWidth)) << input;
        // NaN fails both comparisons, so this also rejects an opacity that is not a number.
        ASSERT_TRUE(item.opacity >= 0 && item.opacity <= 1) << input;
        for (const auto& c : {item.fill, item.stroke}) {
            if (!c) continue;
            for (double v : {c->r, c->g, c->b, c->a})
                ASSERT_TRUE(v >= 0 && v <= 1) << input;
        }
        if (const auto* subs = item.kind.asPath()) {
            for (const SubPath& s : *subs)
                for (const PathNode& n : s.nodes)
                    ASSERT_TRUE(n.p.isFinite() && n.i.isFinite() && n.o.isFinite()) << input;
        } else if (const auto* kids = item.kind.asGroup()) {
            // Checked at every depth, as the recursion below comes back here for nested groups.
            ASSERT_GE(kids->size(), 2) << input;
            expectUsable(*kids, input, count);
        } else if (const auto* text = item.kind.asText()) {
            ASSERT_FALSE(text->string.trimmed().isEmpty()) << input;
            ASSERT_TRUE(std::isfinite(text->size) && std::isfinite(text->tracking)) << input;
        } else {
            // A kind not handled above fails, so letting the reader produce a new one means adding
            // its checks here.
            FAIL() << "unexpected kind from " << input;
        }
    }
}

using SVGImportFuzz = test::OfflineFontsTest;

TEST_F(SVGImportFuzz, MutatedDocumentsGiveUsableItems) {
    std::vector<std::string> seeds;
    const QDir fixtures(QStringLiteral(KESTROVA_FIXTURES_DIR "/svg"));
    // Sorted by name because one mutator serves all seeds in turn: another order would give each
    // seed different mutations.
    for (const QString& name : fixtures.entryList({"*.svg"}, QDir::Files, QDir::Name)) {
        QFile file(fixtures.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        seeds.push_back(file.readAll().toStdString());
    }
    // A missing fixture folder lists as empty, which would otherwise leave only the built-in seeds
    // below.
    ASSERT_GE(seeds.size(), 2u);
    // Numbers that overflow once combined: 1e200 scaled by 1e200 is infinite, and the nested
    // opacities multiplied as written give infinity times 0, which is NaN.
    seeds.push_back("<svg viewBox='0 0 10 10' width='1e308' height='1e-308'><g transform='"
                    "scale(1e200)'><rect width='1e200' height='1' rx='1e308'/><circle r='-5'/>"
                    "<text font-size='1e300' letter-spacing='1e-300' x='1e308'>a</text></g>"
                    "<g opacity='1e308'><g opacity='1e308'><g opacity='0'><rect width='1' "
                    "height='1' fill='rgba(1e308,-1e308,0,-3)'/></g></g></g></svg>");
    // Broken and odd structure: an unclosed style rule, a group inside text, a group whose only
    // child is a group, and a point list with an odd count.
    seeds.push_back("<svg><style>.a{fill:red}.b{</style><text class='a'><tspan x='1'>x</tspan>"
                    "<tspan dy='1'> y </tspan><g><defs><text>z</text></defs></g></text>"
                    "<g><g><path d='M0 0L1 1'/><path d='M0 0Q1 1 2 2T3 3A1 1 0 1 1 5 5Z'/></g>"
                    "</g><polyline points='1,2,3,4,5'/></svg>");

    test::ByteMutator mutator(20261216, svgMutations());
    int documents = 0, items = 0;
    for (const std::string& seed : seeds) {
        std::string input = seed;
        for (int round = 0; round < 4000; ++round) {
            // Mutations pile up for three rounds, then the seed returns: rounds 0, 4 and 8 read it
            // unchanged, while round 3 carries three mutations.
            input = round % 4 == 0 ? seed : mutator.mutate(input);
            SVGImport reader;
            // The result is ignored since a damaged document may be refused; whatever items the
            // reader holds must still pass.
            reader.run(QByteArray::fromStdString(input));
            ++documents;
            expectUsable(reader.items(), input, items);
            // A failed ASSERT only leaves `expectUsable`, so without this the remaining rounds
            // would still run.
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_EQ(documents, int(seeds.size()) * 4000);
    // An empty list passes every check above, so this keeps the test from succeeding on documents
    // that yield nothing.
    EXPECT_GT(items, documents); // most mutations leave content readable
    std::printf("[ fuzz ] %d documents, %d items\n", documents, items);
}

} // namespace
} // namespace kestrova
