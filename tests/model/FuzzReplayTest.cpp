// Replays deterministically mutated inputs through the path data reader and
// the expression evaluator: nothing may crash, hang or produce a value that
// is not finite, and the properties that hold for every input must hold.

#include "model/Expression.h"
#include "model/SVGPath.h"
#include "support/MutatedInputs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace kestrova;

namespace {

// Settings of the path data and expression replays: shorter damage than
// the SVG reader's, no tokens (runs of grammar bytes instead), no numbers.
test::Mutations grammarBytes(std::string alphabet) {
    test::Mutations m;
    m.alphabet = std::move(alphabet);
    m.maxSteps = 8;
    m.maxErase = 6;
    m.maxDuplicate = 12;
    return m;
}

bool allFinite(const QList<SubPath>& paths) {
    for (const SubPath& s : paths)
        for (const PathNode& n : s.nodes)
            if (!n.p.isFinite() || !n.i.isFinite() || !n.o.isFinite()) return false;
    return true;
}

std::size_t nodeCount(const QList<SubPath>& paths) {
    std::size_t n = 0;
    for (const SubPath& s : paths)
        n += std::size_t(s.nodes.size());
    return n;
}

} // namespace

TEST(FuzzReplay, PathDataReaderSurvivesMutatedInput) {
    std::vector<std::string> seeds = test::pathDataCorpus();
    ASSERT_FALSE(seeds.empty());
    // Hostile seeds: overlong numbers, overflow, runs of damage.
    seeds.push_back("M0 0 L" + std::string(2000, '9') + " 1 L1e308 1e308 l1e308 0");
    seeds.push_back("M0 0" + std::string(500, 'L') + "1 1");
    seeds.push_back("M0 0 A" + std::string(300, '1') + " 5 0 1 1 1e-320 -.e.e-e+5");
    seeds.push_back("M0 0 C1 2 3 4 5" + std::string(400, ' ') + "x Q1,,2,3,4 T");

    test::ByteMutator mutator(20240611,
                              grammarBytes("MmLlHhVvCcSsQqTtAaZz0123456789.-+eE ,\t\n01"));
    int parsed = 0;
    for (const std::string& seed : seeds) {
        std::string input = seed;
        for (int round = 0; round < 150; ++round) {
            input = round % 10 == 0 ? seed : mutator.mutate(input);
            const QList<SubPath> paths = SVGPath::parse(std::string_view(input));
            ++parsed;
            ASSERT_TRUE(allFinite(paths)) << input;
            // No command makes more than four nodes and none is shorter
            // than one byte, plus the start node of each sub-path.
            ASSERT_LE(nodeCount(paths), 8 * input.size() + 1) << input;
            // What was read is written and read again as the same text.
            const QString text = SVGPath::write(paths, 4);
            const QList<SubPath> again = SVGPath::parse(text);
            ASSERT_TRUE(allFinite(again)) << input;
            ASSERT_EQ(again.size(), paths.size() - std::count_if(paths.begin(), paths.end(),
                                                                 [](const SubPath& s) {
                                                                     return s.nodes.isEmpty();
                                                                 }))
                << input;
        }
    }
    EXPECT_GT(parsed, 5000);
}

TEST(FuzzReplay, EvaluatorSurvivesMutatedInput) {
    const std::vector<std::string> seeds = {
        "2*(3+4)",
        "1/0",
        "--2",
        ".5",
        "12.5",
        "(1+2)*(3-4)/5",
        "5.",
        "8/2/2",
        "-(-(-1))",
        "((((1))))",
        "1.2.3",
        "2*-3",
        "99999999999999999999*99999999999999999999",
    };
    test::ByteMutator mutator(7, grammarBytes("0123456789.+-*/() "));
    int evaluated = 0;
    for (const std::string& seed : seeds) {
        std::string input = seed;
        for (int round = 0; round < 400; ++round) {
            input = round % 20 == 0 ? seed : mutator.mutate(input);
            const QString text = QString::fromUtf8(input);
            const std::optional<double> v = evaluate(text);
            ++evaluated;
            if (v) {
                ASSERT_TRUE(std::isfinite(*v)) << input;
            }
            // Spaces never matter.
            QString spaced;
            for (QChar c : text)
                spaced += QStringLiteral(" ") + c;
            ASSERT_EQ(evaluate(spaced), v) << input;
            // Parentheses around a readable expression keep its value; a
            // minus before them negates it.
            if (v) {
                ASSERT_EQ(evaluate("(" + text + ")"), v) << input;
                ASSERT_EQ(evaluate("-(" + text + ")"), -*v) << input;
            }
        }
    }
    EXPECT_GT(evaluated, 5000);
}
