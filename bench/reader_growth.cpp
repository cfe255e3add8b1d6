// How reading grows with the input, on inputs built to make it grow faster
// than the input: each case is run at a size and at ten times that size,
// and the time should grow about tenfold (the fitted complexity is printed
// as well).
//   SVGPositionedTspans/n/blanksFirst: a text element of n positioned tspans
//     holding a blank each, after 10·n blanks of its own when blanksFirst.
//   SVGTextHeavy/n: n texts of 10,000 characters, read and drawn once.
//   DXFCrowdedEnds/n: 2·n lines, n from each of two spots just beyond the
//     joining tolerance of each other, all to points of their own.
//   DXFCrowdedVertex/n: n lines from n distinct spots within the joining
//     tolerance of each other (one vertex with rounding noise), each to a
//     point of its own.
//   DXFSquaresOfLines/n: an ordinary file of n loose lines joining into
//     n / 4 squares.
//   DXFEllipseAcross/r: one full ellipse of major radius r mm: the reading
//     time should not grow with r at all.

#include "io/dxf/DXFImport.h"
#include "io/svg/SVGImport.h"
#include "pathops/Geometry.h"

#include "support/BenchSupport.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <string>

using namespace kestrova;

namespace {

QByteArray tspanDocument(int n, bool blanksFirst) {
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\"><text x=\"1\" y=\"20\">";
    if (blanksFirst) s += std::string(std::size_t(10 * n), ' ');
    for (int k = 0; k < n; ++k)
        s += "<tspan x=\"1\"> </tspan>";
    s += "x</text></svg>";
    return QByteArray::fromStdString(s);
}

void BM_SVGPositionedTspans(benchmark::State& state) {
    QTemporaryDir dir;
    FontStore::setShared(bench::robotoStore(dir));
    Geometry::resetShared();
    const QByteArray doc = tspanDocument(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        const QList<Item> items = SVGImport::read(doc);
        benchmark::DoNotOptimize(items.data());
    }
    state.SetComplexityN(state.range(0));
    state.counters["MB"] = double(doc.size()) / 1e6;
    Geometry::resetShared();
    FontStore::setShared(nullptr);
}
BENCHMARK(BM_SVGPositionedTspans)
    ->Args({10'000, 0})
    ->Args({100'000, 0})
    ->Args({10'000, 1})
    ->Args({100'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// n text elements of 10,000 characters each: reading them and drawing
// them once (the glyph outlines of every text) is bounded by the file's
// budget of characters, so ten times the texts should cost about the same.
void BM_SVGTextHeavy(benchmark::State& state) {
    QTemporaryDir dir;
    FontStore::setShared(bench::robotoStore(dir));
    const int n = int(state.range(0));
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
    std::string words;
    for (int k = 0; words.size() < 10'000; ++k)
        words += "word" + std::to_string(k % 10) + ' ';
    words.resize(10'000);
    for (int k = 0; k < n; ++k)
        s += "<text x=\"1\" y=\"" + std::to_string(20 * k) + "\">" + words + "</text>";
    const QByteArray doc = QByteArray::fromStdString(s + "</svg>");
    qsizetype characters = 0;
    for (auto _ : state) {
        Geometry::resetShared();
        const QList<Item> items = SVGImport::read(doc);
        characters = 0;
        for (const Item& item : items) {
            const QList<Item>* texts = item.kind.asGroup();
            for (const Item& text : texts ? *texts : QList<Item>{item}) {
                characters += text.kind.asText()->string.size();
                benchmark::DoNotOptimize(Geometry::shared().worldPath(text));
            }
        }
    }
    state.SetComplexityN(state.range(0));
    state.counters["chars"] = double(characters);
    state.counters["MB"] = double(doc.size()) / 1e6;
    Geometry::resetShared();
    FontStore::setShared(nullptr);
}
BENCHMARK(BM_SVGTextHeavy)->Arg(36)->Arg(360)->Unit(benchmark::kMillisecond)->Iterations(3);

QString lineEntity(double x1, double y1, double x2, double y2) {
    return QStringLiteral("0\nLINE\n10\n%1\n20\n%2\n11\n%3\n21\n%4\n")
        .arg(x1, 0, 'g', 17)
        .arg(y1, 0, 'g', 17)
        .arg(x2, 0, 'g', 17)
        .arg(y2, 0, 'g', 17);
}

// Reads the DXF text in millimetres for as long as the state asks; the
// counters give the items read and the text's size.
void readDXF(benchmark::State& state, const QString& text) {
    qsizetype items = 0;
    for (auto _ : state) {
        const QList<Item> read = DXFImport::parse(text, Unit::mm);
        items = read.size();
        benchmark::DoNotOptimize(read.data());
    }
    state.SetComplexityN(state.range(0));
    state.counters["items"] = double(items);
    state.counters["MB"] = double(text.size()) / 1e6;
}

// Millimetres by default: the joining tolerance is 0.002 mm. The spots lie
// 0.0021 mm apart, in neighbouring cells of the reader's index.
QString crowdedEnds(int n) {
    QString text = QStringLiteral("0\nSECTION\n2\nENTITIES\n");
    for (int k = 0; k < n; ++k)
        text += lineEntity(0.0031, 0.001, 1000 + k, 500);
    for (int k = 0; k < n; ++k)
        text += lineEntity(0.001, 0.001, -1000 - k, 500);
    text += QStringLiteral("0\nENDSEC\n0\nEOF\n");
    return text;
}

void BM_DXFCrowdedEnds(benchmark::State& state) {
    readDXF(state, crowdedEnds(int(state.range(0))));
}
BENCHMARK(BM_DXFCrowdedEnds)->Arg(5'000)->Arg(50'000)->Unit(benchmark::kMillisecond)->Complexity();

// Many lines meeting at one vertex with rounding noise: n starts on n
// distinct spots within 0.0009 mm of the vertex (so within the 0.002 mm
// tolerance of each other), every far end on a spot of its own; the lines
// join in pairs at the vertex.
QString crowdedVertex(int n) {
    QString text = QStringLiteral("0\nSECTION\n2\nENTITIES\n");
    std::uint64_t state = 64;
    const auto unit = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return double(state >> 11) / double(1ull << 53);
    };
    for (int k = 0; k < n; ++k) {
        const double r = 0.0009 * std::sqrt(unit()), a = 6.283185307179586 * unit();
        text += lineEntity(10 + r * std::cos(a), 10 + r * std::sin(a), 1000 + k, 500);
    }
    text += QStringLiteral("0\nENDSEC\n0\nEOF\n");
    return text;
}

void BM_DXFCrowdedVertex(benchmark::State& state) {
    readDXF(state, crowdedVertex(int(state.range(0))));
}
BENCHMARK(BM_DXFCrowdedVertex)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// An ordinary file for comparison: n loose lines drawing n / 4 squares
// side by side in rows, each joined into one closed contour.
QString squaresOfLines(int n) {
    QString text = QStringLiteral("0\nSECTION\n2\nENTITIES\n");
    for (int k = 0; k < n / 4; ++k) {
        const double x = 12.0 * (k % 300), y = 12.0 * (k / 300);
        text += lineEntity(x, y, x + 10, y);
        text += lineEntity(x + 10, y + 10, x + 10, y);
        text += lineEntity(x, y + 10, x + 10, y + 10);
        text += lineEntity(x, y, x, y + 10);
    }
    text += QStringLiteral("0\nENDSEC\n0\nEOF\n");
    return text;
}

void BM_DXFSquaresOfLines(benchmark::State& state) {
    readDXF(state, squaresOfLines(int(state.range(0))));
}
BENCHMARK(BM_DXFSquaresOfLines)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_DXFEllipseAcross(benchmark::State& state) {
    const QString text =
        QStringLiteral("0\nSECTION\n2\nENTITIES\n0\nELLIPSE\n10\n0\n20\n0\n11\n%1\n21\n0\n40\n0."
                       "5\n41\n0\n42\n6.283185307179586\n0\nENDSEC\n0\nEOF\n")
            .arg(double(state.range(0)), 0, 'g', 17);
    qsizetype nodes = 0;
    for (auto _ : state) {
        const QList<Item> read = DXFImport::parse(text, Unit::mm);
        nodes = read.isEmpty() ? 0 : read[0].kind.asPath()->first().nodes.size();
        benchmark::DoNotOptimize(read.data());
    }
    state.counters["nodes"] = double(nodes);
}
BENCHMARK(BM_DXFEllipseAcross)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv);
}
