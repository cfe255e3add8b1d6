// Speed and accuracy of the bitmap tracer on pictures with known true
// outlines, and the tools to hold it against another tracer. Also the
// raster alone, per picture format, and a trace-preview update after a
// settings change through the trace runner.
//
// The tracer fits on several threads and Qt's scaler uses its pool, so times
// are wall time and CPU time is the whole process's.
//
//   bench_tracer                          benchmarks, then the accuracy table
//   bench_tracer --quality                the accuracy table only
//   bench_tracer --write-fixtures DIR     the test pictures as DIR/<name>.pgm
//   bench_tracer --score-svg NAME FILE MS accuracy of an SVG trace of NAME taking MS ms
//   bench_tracer --png NAME FILE          our trace of NAME drawn over the picture
#include "pathops/Tracer.h"
#include "../tests/pathops/TraceFixtures.h"
#include "pathops/TraceRunner.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QPen>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

using namespace kestrova;
namespace tf = kestrova::tracefixtures;

namespace {

const std::map<std::string, tf::Fixture (*)()> fixtures{{"circle", &tf::circle},
                                                        {"frame", &tf::frame},
                                                        {"lines", &tf::lines},
                                                        {"sheet", &tf::stickerSheet}};
const char* const order[] = {"circle", "frame", "lines", "sheet"};

const tf::Fixture& fixture(const std::string& name) {
    static std::map<std::string, tf::Fixture> made;
    auto it = made.find(name);
    if (it == made.end()) it = made.emplace(name, fixtures.at(name)()).first;
    return it->second;
}

// Raster, trace and back to picture pixels, as the program does.
QList<SubPath> traceFixture(const tf::Fixture& f) {
    const auto bitmap = Tracer::bitmap(f.image);
    if (!bitmap) return {};
    return tf::scaledPaths(Tracer::trace(*bitmap, Tracer::Options{}),
                           double(f.image.width()) / bitmap->w,
                           double(f.image.height()) / bitmap->h);
}

void BM_Trace(benchmark::State& state, const std::string& name) {
    const tf::Fixture& f = fixture(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(traceFixture(f));
}

void BM_TraceOnly(benchmark::State& state, const std::string& name) {
    const auto bitmap = Tracer::bitmap(fixture(name).image);
    for (auto _ : state)
        benchmark::DoNotOptimize(Tracer::trace(*bitmap, Tracer::Options{}));
}

// The picture in the formats decoders hand out: grey, opaque colour, and
// colour with an alpha channel whose light parts are transparent.
QImage inFormat(const QImage& grey, const std::string& format) {
    if (format == "grey") return grey;
    if (format == "rgb") return grey.convertToFormat(QImage::Format_RGB32);
    QImage argb = grey.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            row[x] = qRgba(0, 0, 0, 255 - qGray(row[x]));
    }
    return argb;
}

void BM_Bitmap(benchmark::State& state, const std::string& name, const std::string& format) {
    const QImage picture = inFormat(fixture(name).image, format);
    for (auto _ : state)
        benchmark::DoNotOptimize(Tracer::bitmap(picture));
}

// A trace-preview update after the threshold changed on the same picture,
// from the request to the delivered result, as the inspector makes it. With
// `fresh` every update gets a new runner, so the picture is decoded and
// rasterised again each time: the cost the raster reuse saves.
void BM_PreviewUpdate(benchmark::State& state, const std::string& name, bool fresh) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    const QImage& picture = fixture(name).image;
    picture.save(&buffer, "PNG");
    Item item;
    item.kind = Kind::image(ImageSpec{png, double(picture.width()), double(picture.height())});

    auto runner = std::make_unique<TraceRunner>();
    int delivered = 0;
    const auto update = [&](int threshold) {
        Tracer::Options options;
        options.threshold = threshold;
        const int before = delivered;
        runner->run(item, options, [&](const TraceRunner::Result&) { ++delivered; });
        runner->waitForIdle();
        while (delivered == before)
            QCoreApplication::processEvents();
    };
    update(127); // the preview shown before the change
    int threshold = 128;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            runner = std::make_unique<TraceRunner>();
            state.ResumeTiming();
        }
        update(threshold);
        threshold = threshold == 128 ? 129 : 128; // a new setting every time
    }
}

void printRow(const char* who, const std::string& name, double ms, const QList<SubPath>& paths) {
    const tf::Fixture& f = fixture(name);
    std::printf("%-8s %-7s %9.1f %10.3f %7d %9lld\n", who, name.c_str(), ms,
                tf::maxError(paths, f.boundaries, 64), tf::nodeCount(paths),
                static_cast<long long>(paths.size()));
}

void printHeader() {
    std::printf("%-8s %-7s %9s %10s %7s %9s\n", "tracer", "picture", "ms", "max err px", "nodes",
                "subpaths");
}

void quality() {
    printHeader();
    for (const char* name : order) {
        const tf::Fixture& f = fixture(name);
        QList<SubPath> paths;
        double best = 1e300;
        for (int run = 0; run < 5; ++run) {
            const auto t0 = std::chrono::steady_clock::now();
            paths = traceFixture(f);
            const auto t1 = std::chrono::steady_clock::now();
            best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
        }
        printRow("kestrova", name, best, paths);
    }
}

int writeFixtures(const QString& dir) {
    for (const char* name : order) {
        const QString path = dir + "/" + name + ".pgm";
        if (!fixture(name).image.save(path, "PGM")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}

// Reads the paths of an SVG trace (absolute and relative M, L, C, Z under
// one translate-and-scale group transform) as closed sub-paths in picture
// pixels.
QList<SubPath> readSvg(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(in.readAll());
    double tx = 0, ty = 0, sx = 1, sy = 1;
    const QRegularExpression transform(
        R"(translate\(\s*([-\d.eE]+)[ ,]+([-\d.eE]+)\)\s*scale\(\s*([-\d.eE]+)[ ,]+([-\d.eE]+)\))");
    if (const auto m = transform.match(text); m.hasMatch()) {
        tx = m.captured(1).toDouble();
        ty = m.captured(2).toDouble();
        sx = m.captured(3).toDouble();
        sy = m.captured(4).toDouble();
    }
    const auto map = [&](Point p) { return Point{tx + sx * p.x, ty + sy * p.y}; };

    QList<SubPath> out;
    const QRegularExpression dAttr(R"(\sd="([^"]*)\")");
    const QRegularExpression token(R"([MmLlCcZz]|[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)");
    for (auto dm = dAttr.globalMatch(text); dm.hasNext();) {
        const QString d = dm.next().captured(1);
        QStringList tokens;
        for (auto tm = token.globalMatch(d); tm.hasNext();)
            tokens << tm.next().captured(0);
        Point current, start;
        std::vector<std::array<Point, 4>> segments;
        const auto flush = [&] {
            if (segments.empty()) return;
            SubPath sub;
            sub.closed = true;
            const std::size_t n = segments.size();
            for (std::size_t i = 0; i < n; ++i) {
                const auto& s = segments[i];
                const auto& prev = segments[(i + n - 1) % n];
                sub.nodes.append(PathNode(map(s[0]), map(prev[2]), map(s[1])));
            }
            out.append(sub);
            segments.clear();
        };
        QChar cmd;
        qsizetype i = 0;
        const auto number = [&] { return tokens[i++].toDouble(); };
        while (i < tokens.size()) {
            if (tokens[i][0].isLetter()) cmd = tokens[i++][0];
            const bool rel = cmd.isLower();
            const Point base = rel ? current : Point{};
            switch (cmd.toLower().unicode()) {
            case 'm': {
                flush();
                const double x = number(), y = number();
                current = start = base + Point{x, y};
                cmd = rel ? 'l' : 'L'; // further pairs are line segments
                break;
            }
            case 'l': {
                const double x = number(), y = number();
                const Point p = base + Point{x, y};
                segments.push_back({current, current, p, p});
                current = p;
                break;
            }
            case 'c': {
                double v[6];
                for (double& x : v)
                    x = number();
                const Point c1 = base + Point{v[0], v[1]}, c2 = base + Point{v[2], v[3]},
                            p = base + Point{v[4], v[5]};
                segments.push_back({current, c1, c2, p});
                current = p;
                break;
            }
            case 'z':
                if (distance(current, start) > 1e-9)
                    segments.push_back({current, current, start, start});
                current = start;
                flush();
                break;
            default:
                ++i; // unknown token: skip it
            }
        }
        flush();
    }
    return out;
}

// Our trace drawn in red over the picture, for looking at.
int writePng(const std::string& name, const QString& file) {
    const tf::Fixture& f = fixture(name);
    QImage canvas = f.image.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    for (const SubPath& s : traceFixture(f)) {
        path.moveTo(s.nodes[0].p.x, s.nodes[0].p.y);
        tf::forEachSegment(s, [&](Point, Point c1, Point c2, Point p3) {
            path.cubicTo(c1.x, c1.y, c2.x, c2.y, p3.x, p3.y);
        });
        path.closeSubpath();
    }
    painter.setPen(QPen(Qt::red, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.end();
    return canvas.save(file) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--write-fixtures" && argc == 3)
        return writeFixtures(QString::fromLocal8Bit(argv[2]));
    if (mode == "--score-svg" && argc == 5) {
        const std::string name = argv[2];
        if (!fixtures.count(name)) return 2;
        const double ms = std::atof(argv[4]);
        printRow("potrace", name, ms, readSvg(QString::fromLocal8Bit(argv[3])));
        return 0;
    }
    if (mode == "--png" && argc == 4 && fixtures.count(argv[2]))
        return writePng(argv[2], QString::fromLocal8Bit(argv[3]));
    if (mode == "--quality") {
        quality();
        return 0;
    }
    if (mode == "--header") {
        printHeader();
        return 0;
    }

    for (const char* name : order) {
        benchmark::RegisterBenchmark((std::string("BM_Trace/") + name).c_str(), BM_Trace, name)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark((std::string("BM_TraceOnly/") + name).c_str(), BM_TraceOnly,
                                     name)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MeasureProcessCPUTime();
    }
    for (const char* name : {"circle", "sheet"})
        for (const char* format : {"grey", "rgb", "argb"})
            benchmark::RegisterBenchmark((std::string("BM_Bitmap/") + name + "/" + format).c_str(),
                                         BM_Bitmap, name, format)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("BM_PreviewUpdate/sheet/reused", BM_PreviewUpdate, "sheet", false)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("BM_PreviewUpdate/sheet/redrawn", BM_PreviewUpdate, "sheet", true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    quality();
    return 0;
}
