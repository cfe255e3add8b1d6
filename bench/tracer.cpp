// Speed and accuracy of the bitmap tracer on pictures with known true
// outlines, and the tools to hold it against another tracer. Also the
// raster alone, per picture format, and a trace-preview update after a
// settings change through the trace runner.
//
// The tracer fits on several threads, so times are wall time and CPU time
// is the whole process's.
//
//   bench_tracer                          benchmarks, then the accuracy table
//   bench_tracer --quality                the accuracy table only
//   bench_tracer --write-fixtures DIR     the test pictures as DIR/<name>.pgm
//   bench_tracer --score-svg NAME FILE MS accuracy of an SVG trace of NAME taking MS ms
//   bench_tracer --png NAME FILE          our trace of NAME drawn over the picture
//   bench_tracer --trace-file IN OUT      the program's whole trace of a picture file: read,
//                                         decode, raster, trace, SVG written to OUT
//   bench_tracer --score-picture IN FILE  distances of an SVG trace of the picture file IN
//                                         from the picture's threshold line
//
// With TRACE_STAGES set, --trace-file prints the wall and CPU time and the
// page faults of each stage ("start": everything before the file is read).
#include "pathops/Tracer.h"
#include "../tests/pathops/TraceFixtures.h"
#include "StageLaps.h"
#include "io/svg/SVGWriter.h"
#include "pathops/PictureDecoder.h"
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
#include <limits>
#include <map>
#include <string>
#include <vector>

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

// The whole trace of a picture file as the program makes it: the file read
// and decoded, rastered, traced with the default settings, scaled back to
// picture pixels and written as an SVG document whose units are picture
// pixels.
int traceFile(const QString& in, const QString& out) {
    bench::StageLaps laps(qEnvironmentVariableIsSet("TRACE_STAGES"));
    laps.lap("start");
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    const QImage picture = PictureDecoder::decode(file.readAll());
    laps.lap("decode");
    const auto bitmap = Tracer::bitmap(picture);
    if (!bitmap) return 1;
    laps.lap("bitmap");
    auto traced = Tracer::trace(*bitmap, Tracer::Options{});
    laps.lap("trace");
    Item item;
    item.kind = Kind::path(tf::scaledPaths(std::move(traced), double(picture.width()) / bitmap->w,
                                           double(picture.height()) / bitmap->h));
    item.fill = RGBA{0, 0, 0, 1};
    // Written plainly, as potrace does, without the program's atomic save
    // and its wait for the disk.
    QFile svg(out);
    if (!svg.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        svg.write(
            Export::svg({item}, Unit::pt, Rect(0, 0, picture.width(), picture.height())).toUtf8()) <
            0)
        return 1;
    svg.close();
    laps.lap("svg");
    return 0;
}

// The line where a grey picture crosses the tracer's threshold (between 127
// and 128), as segments between pixel centres found cell by cell with linear
// interpolation along the cell sides; outside the picture reads white.
// Segments are filed under every unit cell they touch, for nearest-segment
// queries.
class ThresholdLine {
public:
    explicit ThresholdLine(const QImage& picture)
        : grey_(picture.convertToFormat(QImage::Format_Grayscale8)), w_(grey_.width()),
          h_(grey_.height()), cells_(static_cast<std::size_t>(w_ + 2) * (h_ + 2)) {
        constexpr double level = 127.5;
        for (int y = -1; y < h_; ++y)
            for (int x = -1; x < w_; ++x) {
                const double v[4] = {value(x, y), value(x + 1, y), value(x + 1, y + 1),
                                     value(x, y + 1)};
                const Point corner[4] = {
                    {x + 0.5, y + 0.5}, {x + 1.5, y + 0.5}, {x + 1.5, y + 1.5}, {x + 0.5, y + 1.5}};
                std::vector<Point> crossings;
                for (int s = 0; s < 4; ++s) {
                    const double a = v[s], b = v[(s + 1) % 4];
                    if ((a < level) == (b < level)) continue;
                    const double t = (level - a) / (b - a);
                    crossings.push_back(corner[s] + t * (corner[(s + 1) % 4] - corner[s]));
                }
                if (crossings.size() == 2) add(x, y, crossings[0], crossings[1]);
                if (crossings.size() == 4) {
                    // A saddle: pair the crossings so that the centre's side,
                    // by the mean of the corners, stays connected.
                    const bool centreDark = (v[0] + v[1] + v[2] + v[3]) / 4 < level;
                    const bool firstDark = v[0] < level;
                    if (centreDark == firstDark) {
                        add(x, y, crossings[0], crossings[1]);
                        add(x, y, crossings[2], crossings[3]);
                    } else {
                        add(x, y, crossings[1], crossings[2]);
                        add(x, y, crossings[3], crossings[0]);
                    }
                }
            }
    }

    // Distance from q to the nearest segment, at most `reach`.
    double distanceTo(Point q, int reach = 4) const {
        const int cx = static_cast<int>(std::floor(q.x - 0.5));
        const int cy = static_cast<int>(std::floor(q.y - 0.5));
        double best = reach;
        for (int y = cy - reach; y <= cy + reach; ++y)
            for (int x = cx - reach; x <= cx + reach; ++x) {
                const auto* cell = at(x, y);
                if (!cell) continue;
                for (const auto& [a, b] : *cell) {
                    const Point ab = b - a;
                    const double l2 = dot(ab, ab);
                    const double t = l2 > 0 ? std::clamp(dot(q - a, ab) / l2, 0.0, 1.0) : 0;
                    best = std::min(best, distance(q, a + t * ab));
                }
            }
        return best;
    }

private:
    using Segment = std::pair<Point, Point>;

    double value(int x, int y) const {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return 255;
        return grey_.constScanLine(y)[x];
    }
    const std::vector<Segment>* at(int x, int y) const {
        if (x < -1 || y < -1 || x > w_ || y > h_) return nullptr;
        return &cells_[static_cast<std::size_t>(y + 1) * (w_ + 2) + (x + 1)];
    }
    void add(int x, int y, Point a, Point b) {
        cells_[static_cast<std::size_t>(y + 1) * (w_ + 2) + (x + 1)].emplace_back(a, b);
    }

    QImage grey_;
    int w_, h_;
    std::vector<std::vector<Segment>> cells_;
};

// Median and 95th percentile of the distances from points along an SVG
// trace (16 per segment) to the picture's threshold line, with the node and
// sub-path counts.
int scorePicture(const QString& picturePath, const QString& svgPath) {
    const QImage picture(picturePath);
    if (picture.isNull()) return 1;
    const ThresholdLine line(picture);
    const QList<SubPath> paths = readSvg(svgPath);
    std::vector<double> d;
    for (const SubPath& sub : paths)
        tf::forEachSegment(sub, [&](Point p0, Point c1, Point c2, Point p3) {
            for (int s = 0; s < 16; ++s)
                d.push_back(line.distanceTo(tf::cubicPoint(p0, c1, c2, p3, s / 16.0)));
        });
    if (d.empty()) d.push_back(std::numeric_limits<double>::quiet_NaN());
    const auto quantile = [&](double q) {
        auto it = d.begin() + static_cast<long>(q * double(d.size() - 1));
        std::nth_element(d.begin(), it, d.end());
        return *it;
    };
    const double median = quantile(0.5);
    const double p95 = quantile(0.95);
    std::printf("%.3f %.3f %d %lld\n", median, p95, tf::nodeCount(paths),
                static_cast<long long>(paths.size()));
    return 0;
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
    if (mode == "--trace-file" && argc == 4)
        return traceFile(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (mode == "--score-picture" && argc == 4)
        return scorePicture(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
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
