#include "pathops/Tracer.h"

#include "pathops/CurveFit.h"
#include "platform/VectorState.h"

#include <QImage>
#include <QPainter>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

namespace kestrova::Tracer {

namespace {

constexpr int maxRasterSide = 1600;
constexpr double maxEnlargement = 4;

// A run between corners is taken as straight when none of its points is
// further than this fraction of the fitting tolerance from the chord, and it
// holds at least this many points.
constexpr double straightRunDeviation = 0.25;
constexpr std::size_t minStraightRun = 8;

// Index steps and unit moves of the four walking directions: right, down,
// left, up. Direction d is flagged by bit 1 << d; bit 1 << (d + 4) marks it
// walked.
constexpr std::array<int, 4> dx{1, 0, -1, 0};
constexpr std::array<int, 4> dy{0, 1, 0, -1};

Point normalised(Point v) {
    const double l = v.length();
    return l > 0 ? v / l : v;
}

template <typename T> const T& at(const std::vector<T>& v, long i) {
    const long n = static_cast<long>(v.size());
    return v[static_cast<std::size_t>(((i % n) + n) % n)];
}

bool validBitmap(const Bitmap& b) {
    return b.w >= 1 && b.h >= 1 && std::isfinite(b.scale) && b.scale > 0 &&
           static_cast<std::size_t>(b.w) * static_cast<std::size_t>(b.h) == b.gray.size();
}

// Draws the picture over a raster of the given size on the given background
// and hands back the ARGB pixels, or a null image when memory runs out.
// Pictures in other formats are converted once to the 32-bit format the
// smooth scaler reads directly; scaling them as they are converts every
// sample it reads, several times per source pixel, with the same result.
QImage render(const QImage& picture, const RasterSize& size, QColor background) {
    const QImage::Format direct =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage source = picture.format() == direct ? picture : picture.convertToFormat(direct);
    if (source.isNull()) return {};
    QImage canvas(size.w, size.h, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return {};
    canvas.fill(background);
    QPainter painter(&canvas);
    if (!painter.isActive()) return {};
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(QRectF(0, 0, size.w, size.h), source);
    painter.end();
    return canvas;
}

// qGray of a row of opaque ARGB pixels: (11 r + 16 g + 5 b) / 32.
void grayRow(const QRgb* row, std::uint8_t* out, int count) {
    int x = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time: red and blue, then green, as pairs of 16-bit
    // lanes, weighted and summed per pixel by multiply-add.
    const __m128i lowBytes = _mm_set1_epi32(0x00FF00FF);
    const __m128i blueRed = _mm_set1_epi32((11 << 16) | 5);
    const __m128i green = _mm_set1_epi32(16);
    const auto four = [&](const QRgb* p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i br = _mm_and_si128(v, lowBytes);
        const __m128i ga = _mm_and_si128(_mm_srli_epi32(v, 8), lowBytes);
        const __m128i sum = _mm_add_epi32(_mm_madd_epi16(br, blueRed), _mm_madd_epi16(ga, green));
        return _mm_srli_epi32(sum, 5);
    };
    for (; x + 16 <= count; x += 16) {
        const __m128i lo = _mm_packs_epi32(four(row + x), four(row + x + 4));
        const __m128i hi = _mm_packs_epi32(four(row + x + 8), four(row + x + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; x < count; ++x)
        out[x] = static_cast<std::uint8_t>(qGray(row[x]));
}

// The grey value of the raster at integer pixel coordinates, with the
// traced side always dark: inverted when tracing light areas, and 255 (never
// traced) outside the raster.
struct Sampler {
    const Bitmap& b;
    bool invert;

    double value(long x, long y) const {
        if (x < 0 || y < 0 || x >= b.w || y >= b.h) return 255;
        const int v = b.gray[static_cast<std::size_t>(y) * static_cast<std::size_t>(b.w) +
                             static_cast<std::size_t>(x)];
        return invert ? 255 - v : v;
    }

    // Bilinear interpolation between pixel centres.
    double operator()(Point q) const {
        const double px = q.x - 0.5;
        const double py = q.y - 0.5;
        const double fx0 = std::floor(px);
        const double fy0 = std::floor(py);
        const double fx = px - fx0;
        const double fy = py - fy0;
        // Far outside the raster every sample reads 255; clamping keeps the
        // conversion to integers defined.
        const long x0 = static_cast<long>(std::clamp(fx0, -2.0, double(b.w) + 1));
        const long y0 = static_cast<long>(std::clamp(fy0, -2.0, double(b.h) + 1));
        return (1 - fy) * ((1 - fx) * value(x0, y0) + fx * value(x0 + 1, y0)) +
               fy * ((1 - fx) * value(x0, y0 + 1) + fx * value(x0 + 1, y0 + 1));
    }
};

} // namespace

std::optional<RasterSize> rasterSize(int pictureWidth, int pictureHeight) {
    const int m = std::max(pictureWidth, pictureHeight);
    if (m <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return std::nullopt;
    RasterSize r;
    r.scale = std::min(double(maxRasterSide) / m, maxEnlargement);
    r.w = std::max(1, static_cast<int>(std::lround(pictureWidth * r.scale)));
    r.h = std::max(1, static_cast<int>(std::lround(pictureHeight * r.scale)));
    return r;
}

std::optional<Bitmap> bitmap(const QImage& picture) {
    if (picture.isNull()) return std::nullopt;
    const auto size = rasterSize(picture.width(), picture.height());
    if (!size) return std::nullopt;
    const QImage canvas = render(picture, *size, Qt::white);
    if (canvas.isNull()) return std::nullopt;
    Bitmap b{size->w, size->h, size->scale, {}};
    b.gray.resize(static_cast<std::size_t>(b.w) * static_cast<std::size_t>(b.h));
    for (int y = 0; y < b.h; ++y)
        grayRow(reinterpret_cast<const QRgb*>(canvas.constScanLine(y)),
                b.gray.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(b.w), b.w);
    return b;
}

std::optional<Bitmap> alphaBitmap(const QImage& picture) {
    if (picture.isNull() || !picture.hasAlphaChannel()) return std::nullopt;
    const auto size = rasterSize(picture.width(), picture.height());
    if (!size) return std::nullopt;
    const QImage canvas = render(picture, *size, Qt::transparent);
    if (canvas.isNull()) return std::nullopt;
    Bitmap b{size->w, size->h, size->scale, {}};
    b.gray.resize(static_cast<std::size_t>(b.w) * static_cast<std::size_t>(b.h));
    bool anyTransparent = false;
    auto* out = b.gray.data();
    for (int y = 0; y < b.h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int x = 0; x < b.w; ++x) {
            const int alpha = qAlpha(row[x]);
            anyTransparent = anyTransparent || alpha < 128;
            *out++ = static_cast<std::uint8_t>(255 - alpha);
        }
    }
    if (!anyTransparent) return std::nullopt;
    return b;
}

namespace detail {

double area(const std::vector<Point>& ring) {
    double sum = 0;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = ring[i];
        const Point b = ring[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

namespace {

// Walks every boundary of the thresholded bitmap and hands each ring to
// `take`; stops early, answering false, when `cancelled` says so.
template <typename Take>
bool walk(const Bitmap& b, const Options& options, const std::function<bool()>& cancelled,
          Take&& take) {
    if (!validBitmap(b)) return true;
    const int t = std::clamp(options.threshold, 0, 255);
    const int w = b.w;
    const int h = b.h;
    std::vector<std::uint8_t> traced(b.gray.size());
    for (std::size_t i = 0; i < b.gray.size(); ++i)
        traced[i] = options.invert ? b.gray[i] >= t : b.gray[i] < t;
    const auto isTraced = [&](int x, int y) {
        return traced[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                      static_cast<std::size_t>(x)] != 0;
    };

    const std::size_t stride = static_cast<std::size_t>(w) + 1;
    std::vector<std::uint8_t> flags(stride * (static_cast<std::size_t>(h) + 1), 0);
    const auto vertex = [&](int x, int y) {
        return static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x);
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!isTraced(x, y)) continue;
            if (y == 0 || !isTraced(x, y - 1)) flags[vertex(x, y)] |= 1;
            if (x == w - 1 || !isTraced(x + 1, y)) flags[vertex(x + 1, y)] |= 2;
            if (y == h - 1 || !isTraced(x, y + 1)) flags[vertex(x + 1, y + 1)] |= 4;
            if (x == 0 || !isTraced(x - 1, y)) flags[vertex(x, y + 1)] |= 8;
        }
    }
    const auto unwalked = [&](std::size_t v, int d) {
        return (flags[v] & (1 << d)) != 0 && (flags[v] & (1 << (d + 4))) == 0;
    };
    const auto anyUnwalked = [&](std::size_t v) {
        return ((flags[v] & 0x0F) & ~(flags[v] >> 4)) != 0;
    };
    const std::array<long, 4> step{1, static_cast<long>(stride), -1, -static_cast<long>(stride)};

    for (int vy = 0; vy <= h; ++vy) {
        for (int vx = 0; vx <= w; ++vx) {
            const std::size_t start = vertex(vx, vy);
            while (anyUnwalked(start)) {
                if (cancelled && cancelled()) return false;
                int d = 0;
                while (!unwalked(start, d))
                    ++d;
                std::vector<Point> ring;
                std::size_t v = start;
                int x = vx;
                int y = vy;
                for (;;) {
                    ring.emplace_back(x, y);
                    flags[v] |= static_cast<std::uint8_t>(1 << (d + 4));
                    v = static_cast<std::size_t>(static_cast<long>(v) + step[d]);
                    x += dx[d];
                    y += dy[d];
                    if (v == start || !anyUnwalked(v)) break;
                    const int right = (d + 1) % 4;
                    const int left = (d + 3) % 4;
                    if (unwalked(v, right))
                        d = right;
                    else if (unwalked(v, d))
                        ;
                    else if (unwalked(v, left))
                        d = left;
                    else
                        break; // only the way back is left: cannot happen on a sound edge map
                }
                take(std::move(ring));
            }
        }
    }
    return true;
}

// Runs between two corners whose points all lie close to the chord between
// them are put exactly on it. The curve fitter takes its end tangents from
// the first few points of a run, and a corner whose pixels were blended by
// the raster scaling tilts that estimate by a fraction of a degree — enough
// over a long edge to split a straight side into curved pieces.
void straightenRuns(FitInput& in) {
    const std::size_t m = in.corners.size();
    const std::size_t n = in.points.size();
    if (m < 2) return;
    const double limit = straightRunDeviation * in.tolerance;
    for (std::size_t j = 0; j < m; ++j) {
        const std::size_t s = static_cast<std::size_t>(in.corners[j]);
        const std::size_t e = static_cast<std::size_t>(in.corners[(j + 1) % m]);
        const std::size_t count = (e + n - s) % n; // points after s up to e, e excluded
        if (count < minStraightRun) continue;
        const Point a = in.points[s];
        const Point b = in.points[e];
        const Point chord = b - a;
        const double len = chord.length();
        if (len <= 0) continue;
        const Point dir = chord / len;
        bool straight = true;
        for (std::size_t t = 1; t < count && straight; ++t) {
            const Point q = in.points[(s + t) % n];
            const double along = dot(q - a, dir);
            straight =
                std::abs(cross(dir, q - a)) <= limit && along > -limit && along < len + limit;
        }
        if (!straight) continue;
        for (std::size_t t = 1; t < count; ++t) {
            Point& q = in.points[(s + t) % n];
            q = a + std::clamp(dot(q - a, dir), 0.0, len) * dir;
        }
    }
}

} // namespace

std::vector<std::vector<Point>> boundaries(const Bitmap& bitmap, const Options& options,
                                           const std::function<bool()>& cancelled) {
    std::vector<std::vector<Point>> rings;
    if (!walk(bitmap, options, cancelled,
              [&](std::vector<Point>&& ring) { rings.push_back(std::move(ring)); }))
        return {};
    return rings;
}

std::optional<FitInput> prepare(const std::vector<Point>& p, const Options& options,
                                const Bitmap& bitmap) {
    const long n = static_cast<long>(p.size());
    if (n < 4) return std::nullopt;

    // Corners: points whose arms k steps back and ahead meet at less than
    // the corner angle, and which are sharper than their neighbours.
    const int cornerSetting = std::clamp(options.corners, 0, 100);
    const double theta = (cornerSetting * 0.7 + 90) * std::numbers::pi / 180;
    const double cosTheta = std::cos(theta);
    const long k = std::min(n / 4, 4L);
    std::vector<double> sharpness(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        const Point a = normalised(at(p, i - k) - p[static_cast<std::size_t>(i)]);
        const Point b = normalised(at(p, i + k) - p[static_cast<std::size_t>(i)]);
        const double ab = dot(a, b);
        sharpness[static_cast<std::size_t>(i)] = ab > cosTheta ? ab : -2;
    }
    std::vector<char> corner(static_cast<std::size_t>(n), 0);
    std::vector<char> nearCorner(static_cast<std::size_t>(n), 0);
    for (long i = 0; i < n; ++i) {
        const double s = sharpness[static_cast<std::size_t>(i)];
        if (s <= -2) continue;
        bool peak = true;
        for (long j = 1; j <= k && peak; ++j)
            peak = at(sharpness, i + j) <= s && at(sharpness, i - j) < s;
        if (!peak) continue;
        corner[static_cast<std::size_t>(i)] = 1;
        for (long j = -3; j <= 2; ++j)
            nearCorner[static_cast<std::size_t>(((i + j) % n + n) % n)] = 1;
    }

    // One refined point per ring edge, moved along the edge normal to where
    // the grey values put the boundary.
    const Sampler sample{bitmap, options.invert};
    const bool canSample = validBitmap(bitmap);
    std::vector<Point> q(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        const Point a = p[static_cast<std::size_t>(i)];
        const Point b = at(p, i + 1);
        const Point m = (a + b) / 2;
        q[static_cast<std::size_t>(i)] = m;
        if (!canSample) continue;
        const Point e = nearCorner[static_cast<std::size_t>(i)]
                            ? b - a
                            : normalised(at(p, i + 4) - at(p, i - 3));
        const Point normal{-e.y, e.x}; // into the traced side
        std::array<double, 6> s{};
        constexpr std::array<double, 6> offsets{2.5, 1.5, 0.5, -0.5, -1.5, -2.5};
        for (std::size_t j = 0; j < 6; ++j)
            s[j] = sample(m + offsets[j] * normal);
        // Drop samples from the far end while the run turns dark again: that
        // is a neighbouring shape, not this edge.
        std::size_t c = 6;
        const auto fallsBack = [&] {
            for (std::size_t j = 0; j + 1 < c; ++j)
                if (s[j + 1] < s[j] - 6) return true;
            return false;
        };
        while (c > 2 && fallsBack())
            --c;
        const auto [lo, hi] = std::minmax_element(s.begin(), s.begin() + static_cast<long>(c));
        if (c >= 3 && *hi - *lo > 8) {
            double coverage = 0;
            for (std::size_t j = 0; j < c; ++j)
                coverage += (*hi - s[j]) / (*hi - *lo);
            // The samples stand for unit steps from 3 pixels inside the
            // edge outward, so the dark ones end 3 − coverage from the
            // midpoint however many light ones were kept: a crisp edge stays
            // on its pixel boundary next to a narrow light gap too.
            const double limit = c == 6 ? 0.75 : 0.5;
            const double shift = std::clamp(3 - coverage, -limit, limit);
            q[static_cast<std::size_t>(i)] = m + shift * normal;
        }
    }

    // Two smoothing passes, leaving the edges at corners alone.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<Point> next = q;
        for (long i = 0; i < n; ++i) {
            if (corner[static_cast<std::size_t>(i)] || at(corner, i + 1)) continue;
            next[static_cast<std::size_t>(i)] =
                (at(q, i - 1) + 2 * q[static_cast<std::size_t>(i)] + at(q, i + 1)) / 4;
        }
        q = std::move(next);
    }

    // The final ring: a corner point where the lines of the edges before and
    // after a corner meet, then the refined edge points.
    FitInput out;
    out.points.reserve(static_cast<std::size_t>(n) + 8);
    for (long i = 0; i < n; ++i) {
        if (corner[static_cast<std::size_t>(i)]) {
            const Point v = p[static_cast<std::size_t>(i)];
            Point cp = v;
            if (n >= 8) {
                const Point a0 = at(q, i - k);
                const Point a1 = at(q, i - 1);
                const Point b0 = q[static_cast<std::size_t>(i)];
                const Point b1 = at(q, i + k - 1);
                const Point da = a1 - a0;
                const Point db = b1 - b0;
                const double denom = cross(da, db);
                if (std::abs(denom) > 1e-6) {
                    const double t = cross(b0 - a0, db) / denom;
                    const Point x = a0 + t * da;
                    if (x.isFinite() && distance(x, v) < 1.5) cp = x;
                }
            }
            out.corners.push_back(static_cast<int>(out.points.size()));
            out.points.push_back(cp);
        }
        out.points.push_back(q[static_cast<std::size_t>(i)]);
    }

    const double paths = std::clamp(options.paths, 0, 100);
    out.tolerance = std::pow(2.0, 4 * (1 - paths / 100)) * 0.1 * std::max(bitmap.scale, 1.0);
    straightenRuns(out);
    return out;
}

} // namespace detail

QList<SubPath> trace(const Bitmap& bitmap, const Options& options,
                     const std::function<bool()>& cancelled) {
    VectorState::clearUpperHalves();
    const double noise = options.noise < 2 ? 1 : options.noise;
    const double scale = std::max(bitmap.scale, 1.0);
    const double smallest = noise * scale * scale;
    QList<SubPath> result;
    const bool finished = detail::walk(bitmap, options, cancelled, [&](std::vector<Point>&& ring) {
        if (std::abs(detail::area(ring)) < smallest) return;
        const auto input = detail::prepare(ring, options, bitmap);
        if (!input) return;
        auto fitted = PathOps::fitLoop(input->points, input->corners,
                                       input->tolerance * input->tolerance, 3, {});
        if (fitted) result.push_back(std::move(*fitted));
    });
    if (!finished) return {};
    return result;
}

} // namespace kestrova::Tracer
