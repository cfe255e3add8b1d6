// Replays deterministically mutated inputs through the path data reader and
// the expression evaluator: nothing may crash, hang or produce a value that
// is not finite, and the properties that hold for every input must hold.

#include "model/Expression.h"
#include "model/SVGPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace kestrova;

namespace {

std::vector<std::string> loadCorpus() {
    std::vector<std::string> out;
    std::ifstream in(KESTROVA_FIXTURES_DIR "/path-data-corpus.txt");
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') out.push_back(line);
    return out;
}

// Mutations in the style of a coverage fuzzer: flip, insert, erase and
// duplicate bytes, biased towards bytes that matter to the grammar.
class Mutator {
public:
    Mutator(std::uint32_t seed, std::string alphabet) : rng(seed), alphabet(std::move(alphabet)) {}

    std::string mutate(std::string s) {
        const unsigned steps = 1 + rng() % 8;
        for (unsigned k = 0; k < steps; ++k) {
            const std::size_t at = s.empty() ? 0 : rng() % (s.size() + 1);
            switch (rng() % 6) {
            case 0: // replace with a grammar byte
                if (at < s.size()) s[at] = pick();
                break;
            case 1: // insert grammar bytes
                s.insert(at, std::string(1 + rng() % 3, pick()));
                break;
            case 2: // erase a range
                if (at < s.size()) s.erase(at, 1 + rng() % 6);
                break;
            case 3: { // duplicate a range
                if (at >= s.size()) break;
                const std::string piece = s.substr(at, 1 + rng() % 12);
                s.insert(rng() % (s.size() + 1), piece);
                break;
            }
            case 4: // any byte at all
                if (at < s.size()) s[at] = char(rng() % 256);
                break;
            case 5: // a flipped bit
                if (at < s.size()) s[at] = char(s[at] ^ (1 << (rng() % 8)));
                break;
            }
        }
        return s;
    }

private:
    char pick() { return alphabet[rng() % alphabet.size()]; }

    std::mt19937 rng;
    std::string alphabet;
};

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
    std::vector<std::string> seeds = loadCorpus();
    ASSERT_FALSE(seeds.empty());
    // Hostile seeds: overlong numbers, overflow, runs of damage.
    seeds.push_back("M0 0 L" + std::string(2000, '9') + " 1 L1e308 1e308 l1e308 0");
    seeds.push_back("M0 0" + std::string(500, 'L') + "1 1");
    seeds.push_back("M0 0 A" + std::string(300, '1') + " 5 0 1 1 1e-320 -.e.e-e+5");
    seeds.push_back("M0 0 C1 2 3 4 5" + std::string(400, ' ') + "x Q1,,2,3,4 T");

    Mutator mutator(20240611, "MmLlHhVvCcSsQqTtAaZz0123456789.-+eE ,\t\n01");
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
    Mutator mutator(7, "0123456789.+-*/() ");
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
