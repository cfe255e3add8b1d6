// Reading SVG documents: a 5 MB document of 20,000 styled paths in layer
// groups (the size of a large traced or exported cut file), and the same
// shapes written as basic shapes with class rules.

#include "io/svg/SVGImport.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QXmlStreamReader>

#include <random>
#include <string>

using namespace kestrova;

namespace {

// About 170 bytes of path data per path: curves, lines and an arc.
std::string pathData(std::mt19937& rng) {
    // The start point falls anywhere in the 1000 by 1000 viewBox; the later numbers are relative
    // offsets of at most 20 units, so each path stays small.
    std::uniform_real_distribution<double> at(0, 1000), step(-20, 20);
    // The 24 numbers take at most seven characters each ("1000.00"), so with the letters and
    // spaces a path stays under 200 characters and is never cut short.
    char buf[320];
    std::snprintf(buf, sizeof buf,
                  "M%.2f %.2f c%.2f %.2f %.2f %.2f %.2f %.2f l%.2f %.2f c%.2f %.2f %.2f %.2f "
                  "%.2f %.2f a5 5 0 0 1 %.2f %.2f h%.2f v%.2f s%.2f %.2f %.2f %.2f z",
                  at(rng), at(rng), step(rng), step(rng), step(rng), step(rng), step(rng),
                  step(rng), step(rng), step(rng), step(rng), step(rng), step(rng), step(rng),
                  step(rng), step(rng), step(rng), step(rng), step(rng), step(rng), step(rng),
                  step(rng), step(rng), step(rng));
    return buf;
}

// The fixed seed gives the same document on each call, so benchmarks that pass the same count read
// the same bytes. A group closes only after its hundredth path, so `paths` must be a multiple of
// 100 for well-formed XML: 20,000 gives layer0 to layer199.
QByteArray pathsDocument(int paths) {
    std::mt19937 rng(7);
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/"
                    "2000/svg\" width=\"300mm\" height=\"300mm\" viewBox=\"0 0 1000 1000\">\n";
    for (int k = 0; k < paths; ++k) {
        if (k % 100 == 0) s += "<g id=\"layer" + std::to_string(k / 100) + "\">\n";
        // The sum always has six decimal digits, which also read as a hex colour: k = 25 gives
        // #100025.
        s += "  <path style=\"fill:#" + std::to_string(100000 + k % 900000) +
             ";fill-opacity:0.8;stroke:#231f20;"
             "stroke-width:0.5\" d=\"" +
             pathData(rng) + "\"/>\n";
        if (k % 100 == 99) s += "</g>\n";
    }
    s += "</svg>\n";
    return QByteArray::fromStdString(s);
}

// Shapes lie one unit apart in rows of 1000, their kinds taking turns: k = 1234 is a polygon
// starting at 234,1.
QByteArray shapesDocument(int shapes) {
    std::string s = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1000 1000\"><style>"
                    ".a{fill:#ed008c}.b{stroke:#000;stroke-width:2}</style>\n";
    for (int k = 0; k < shapes; ++k) {
        const std::string x = std::to_string(k % 1000), y = std::to_string(k / 1000);
        switch (k % 4) {
        case 0:
            s += "<rect class=\"a\" x=\"" + x + "\" y=\"" + y +
                 "\" width=\"5\" height=\"3\" rx=\"1\"/>\n";
            break;
        case 1:
            // Two classes on one element, so both rules have to be combined.
            s += "<circle class=\"a b\" cx=\"" + x + "\" cy=\"" + y + "\" r=\"2\"/>\n";
            break;
        case 2:
            s += "<polygon class=\"b\" points=\"" + x + "," + y + " 5,5 0,9\"/>\n";
            break;
        case 3:
            s += "<line x1=\"" + x + "\" y1=\"" + y + "\" x2=\"3\" y2=\"4\"/>\n";
            break;
        }
    }
    s += "</svg>\n";
    return QByteArray::fromStdString(s);
}

// The caller builds `doc` beforehand, so only reading it and freeing the result are timed.
void run(benchmark::State& state, const QByteArray& doc) {
    qsizetype items = 0;
    for (auto _ : state) {
        const QList<Item> read = SVGImport::read(doc);
        items = read.size();
        benchmark::DoNotOptimize(read);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(doc.size()));
    state.counters["MB"] = double(doc.size()) / 1e6;
    // Length of the returned list alone; items nested inside a group are not counted.
    state.counters["items"] = double(items);
}

void BM_ReadPaths(benchmark::State& state) {
    run(state, pathsDocument(int(state.range(0))));
}
BENCHMARK(BM_ReadPaths)->Arg(20'000)->Unit(benchmark::kMillisecond);

// The XML parser alone over the same document, attributes copied out as the
// reader does: the floor under BM_ReadPaths.
void BM_XmlTokensOnly(benchmark::State& state) {
    const QByteArray doc = pathsDocument(int(state.range(0)));
    for (auto _ : state) {
        QXmlStreamReader xml(doc);
        qsizetype chars = 0;
        // atEnd() is also true after a parse error, so a malformed document would end the loop
        // early and look faster.
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement)
                for (const QXmlStreamAttribute& a : xml.attributes())
                    chars += a.value().toString().size();
        benchmark::DoNotOptimize(chars);
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(doc.size()));
}
// Keep this count equal to that of BM_ReadPaths, or the two times cannot be compared.
BENCHMARK(BM_XmlTokensOnly)->Arg(20'000)->Unit(benchmark::kMillisecond);

void BM_ReadBasicShapes(benchmark::State& state) {
    run(state, shapesDocument(int(state.range(0))));
}
BENCHMARK(BM_ReadBasicShapes)->Arg(20'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
