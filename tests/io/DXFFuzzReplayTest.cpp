// Replays deterministically mutated DXF files through the reader: whole
// lines dropped, repeated, swapped or replaced by hostile numbers and
// codes, and bytes damaged. Nothing may crash or hang, and every item must
// be a finite path that the writer can write and the reader read again.

#include "io/dxf/DXFExport.h"
#include "io/dxf/DXFImport.h"

#include "DXFFixtures.h"
#include "support/FileHelpers.h"

#include <gtest/gtest.h>

#include <random>

namespace kestrova {
namespace {

using namespace dxftest;

class LineMutator {
public:
    explicit LineMutator(std::uint32_t seed) : rng(seed) {}

    QStringList mutate(QStringList lines) {
        const unsigned steps = 1 + rng() % 6;
        for (unsigned k = 0; k < steps && !lines.isEmpty(); ++k) {
            const qsizetype at = qsizetype(rng() % std::uint32_t(lines.size()));
            switch (rng() % 8) {
            case 0:
                lines.removeAt(at);
                break;
            case 1:
                lines.insert(at, lines[qsizetype(rng() % std::uint32_t(lines.size()))]);
                break;
            case 2:
                lines.swapItemsAt(at, qsizetype(rng() % std::uint32_t(lines.size())));
                break;
            case 3:
                lines[at] = hostile();
                break;
            case 4: { // repeat a run of lines (an entity or a vertex)
                const qsizetype n = std::min<qsizetype>(2 + rng() % 40, lines.size() - at);
                const QStringList run = lines.mid(at, n);
                const int times = 1 + int(rng() % 50);
                for (int t = 0; t < times; ++t)
                    for (qsizetype j = 0; j < run.size(); ++j)
                        lines.insert(at + j, run[j]);
                break;
            }
            case 5:
                lines.remove(at, std::min<qsizetype>(1 + rng() % 20, lines.size() - at));
                break;
            case 6: { // damage a character
                QString& l = lines[at];
                if (!l.isEmpty())
                    l[qsizetype(rng() % std::uint32_t(l.size()))] = QChar(char16_t(rng() % 128));
                break;
            }
            case 7:
                lines[at] = QString::number(int(rng() % 100));
                break;
            }
        }
        return lines;
    }

private:
    QString hostile() {
        static const char* const values[] = {"nan",
                                             "inf",
                                             "-inf",
                                             "1e308",
                                             "-1e308",
                                             "1e999",
                                             "0x1p1023",
                                             "9223372036854775807",
                                             "-9223372036854775809",
                                             "0",
                                             "-0",
                                             "1e-320",
                                             "40",
                                             "42",
                                             "10",
                                             "20",
                                             "70",
                                             "71",
                                             "SPLINE",
                                             "VERTEX",
                                             "POLYLINE",
                                             "SEQEND",
                                             "ENTITIES",
                                             "ENDSEC",
                                             "$INSUNITS",
                                             "",
                                             "  0",
                                             "4.5",
                                             "-1",
                                             "100000"};
        return QString::fromLatin1(values[rng() % (sizeof values / sizeof *values)]);
    }

    std::mt19937 rng;
};

void expectSound(const QList<Item>& items, qsizetype lines) {
    qsizetype nodes = 0;
    for (const Item& item : items) {
        ASSERT_TRUE(item.kind.isPath());
        ASSERT_EQ(item.kind.asPath()->size(), 1);
        for (const PathNode& n : item.kind.asPath()->first().nodes) {
            ASSERT_TRUE(n.p.isFinite() && n.i.isFinite() && n.o.isFinite());
            ++nodes;
        }
    }
    // No entity makes more than about a hundred nodes per line it takes
    // (ellipses: 97 samples from a handful of lines; splines: 16 samples
    // per control point).
    ASSERT_LE(nodes, 100 * lines + 200);
}

class DXFFuzzReplay : public WithRoboto {};

TEST_F(DXFFuzzReplay, ReaderSurvivesMutatedFiles) {
    // Every entity the reader knows by hand, two files written by ezdxf and
    // one by our writer.
    QList<QString> seeds;
    for (const char* name : {"entities.dxf", "ezdxf-r12.dxf", "ezdxf-r2000.dxf"})
        seeds.append(QString::fromUtf8(
            testing::contents(QStringLiteral(KESTROVA_FIXTURES_DIR "/dxf/") + name)));
    seeds.append(Export::dxf(roundTripItems(), Unit::mm));
    LineMutator mutator(20261216);
    int parsed = 0, nonEmpty = 0;
    for (const QString& seed : seeds) {
        ASSERT_FALSE(DXFImport::parse(seed, Unit::inch).isEmpty());
        const QStringList seedLines = seed.split('\n');
        QStringList lines = seedLines;
        for (int round = 0; round < 250; ++round) {
            lines = round % 10 == 0 ? seedLines : mutator.mutate(lines);
            const QString text = lines.join('\n');
            const QList<Item> items = DXFImport::parse(text, Unit::mm);
            ++parsed;
            nonEmpty += !items.isEmpty();
            ASSERT_NO_FATAL_FAILURE(expectSound(items, lines.size())) << text.toStdString();
            // What was read can be written and read again.
            const QString again = Export::dxf(items, Unit::mm);
            ASSERT_FALSE(again.contains("nan") || again.contains("inf"));
            ASSERT_NO_FATAL_FAILURE(
                expectSound(DXFImport::parse(again, Unit::mm), again.count('\n')));
        }
    }
    EXPECT_EQ(parsed, 1000);
    EXPECT_GT(nonEmpty, parsed / 2);
}

} // namespace
} // namespace kestrova
