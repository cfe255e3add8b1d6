#include "pathops/Tracer.h"

#include "pathops/CurveFit.h"
#include "platform/SharedWork.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <numbers>
#include <span>
#include <vector>

namespace kestrova::Tracer {

namespace {

constexpr int maxRasterSide = 1600;
constexpr double maxEnlargement = 4;

// Rasters are made in bands of this many rows; one helper thread is asked
// for each this many raster pixels.
constexpr int rasterBandRows = 32;
constexpr std::size_t rasterPixelsPerHelper = std::size_t(1) << 18;

// A run between corners is taken as straight when none of its points is
// further than this fraction of the fitting tolerance from the chord, and it
// holds at least this many points.
constexpr double straightRunDeviation = 0.25;
constexpr std::size_t minStraightRun = 8;

// Index steps and unit moves of the four walking directions: right, down,
// left, up.
constexpr std::array<int, 4> dx{1, 0, -1, 0};
constexpr std::array<int, 4> dy{0, 1, 0, -1};

Point divided(Point v) {
    const double l = v.length();
    return l > 0 ? v / l : v;
}

// Unit vectors along the whole-number vectors up to this long on either
// axis (the steps between nearby ring vertices), worked out once and exactly
// as for any other vector.
constexpr int shortStep = 8;
constexpr int stepSide = 2 * shortStep + 1;
using StepDirections = std::array<Point, stepSide * stepSide>;

const StepDirections& stepDirections() {
    static const StepDirections directions = [] {
        StepDirections t{};
        for (int y = -shortStep; y <= shortStep; ++y)
            for (int x = -shortStep; x <= shortStep; ++x)
                t[static_cast<std::size_t>((y + shortStep) * stepSide + x + shortStep)] =
                    divided(Point(x, y));
        return t;
    }();
    return directions;
}

// The unit vector along v; taken from `directions` (stepDirections()) when
// v is a short whole-number step. Inline so that the ring loops calling it
// look the table up in place.
inline Point normalised(const StepDirections& directions, Point v) {
    if (std::abs(v.x) <= shortStep && std::abs(v.y) <= shortStep) {
        const int x = static_cast<int>(v.x);
        const int y = static_cast<int>(v.y);
        if (x == v.x && y == v.y)
            return directions[static_cast<std::size_t>((y + shortStep) * stepSide + x + shortStep)];
    }
    return divided(v);
}

// A boundary vertex as the walk records it: whole raster coordinates, in
// half the room of a Point.
struct Vertex {
    std::int32_t x = 0;
    std::int32_t y = 0;

    Vertex() = default;
    Vertex(int x_, int y_) : x(x_), y(y_) {}
};

Point point(Vertex v) {
    return {double(v.x), double(v.y)};
}
Point point(Point p) {
    return p;
}

// The unit vector from one ring vertex towards another.
inline Point unitStep(const StepDirections& directions, Point from, Point to) {
    return normalised(directions, to - from);
}
inline Point unitStep(const StepDirections& directions, Vertex from, Vertex to) {
    const int x = to.x - from.x;
    const int y = to.y - from.y;
    if (std::abs(x) <= shortStep && std::abs(y) <= shortStep)
        return directions[static_cast<std::size_t>((y + shortStep) * stepSide + x + shortStep)];
    return divided(Point(x, y));
}

// v[i], the index taken round the ring.
template <typename Ring> const auto& at(const Ring& v, long i) {
    const long n = static_cast<long>(v.size());
    if (i >= n)
        i = i - n < n ? i - n : i % n;
    else if (i < 0)
        i = i + n >= 0 ? i + n : (i % n + n) % n;
    return v[static_cast<std::size_t>(i)];
}

bool validBitmap(const Bitmap& b) {
    return b.w >= 1 && b.h >= 1 && std::isfinite(b.scale) && b.scale > 0 &&
           static_cast<std::size_t>(b.w) * static_cast<std::size_t>(b.h) == b.gray.size();
}

// The grey value of the raster at integer pixel coordinates, with the
// traced side always dark: inverted when tracing light areas, and 255 (never
// traced) outside the raster.
struct Sampler {
    // Coordinates this close to the raster's origin are whole numbers apart
    // exactly and fit a long: far beyond any raster.
    static constexpr double nearby = 0x1p30;

    const Bitmap& b;
    bool invert;

    double tone(int v) const { return invert ? 255 - v : v; }

    double value(long x, long y) const {
        if (x < 0 || y < 0 || x >= b.w || y >= b.h) return 255;
        return tone(b.gray[static_cast<std::size_t>(y) * static_cast<std::size_t>(b.w) +
                           static_cast<std::size_t>(x)]);
    }

    // Bilinear interpolation between pixel centres.
    double operator()(Point q) const {
        const double px = q.x - 0.5;
        const double py = q.y - 0.5;
        double fx0, fy0;
        long x0, y0;
        if (std::abs(px) < nearby && std::abs(py) < nearby) {
            // Rounded down by truncating, as std::floor takes a long
            // sequence of instructions on processors without a rounding
            // instruction.
            const long tx = static_cast<long>(px);
            const long ty = static_cast<long>(py);
            const long lx = double(tx) > px ? tx - 1 : tx;
            const long ly = double(ty) > py ? ty - 1 : ty;
            fx0 = double(lx);
            fy0 = double(ly);
            x0 = std::clamp(lx, -2L, long(b.w) + 1);
            y0 = std::clamp(ly, -2L, long(b.h) + 1);
        } else {
            fx0 = std::floor(px);
            fy0 = std::floor(py);
            // Far outside the raster every sample reads 255; clamping keeps
            // the conversion to integers defined.
            x0 = static_cast<long>(std::clamp(fx0, -2.0, double(b.w) + 1));
            y0 = static_cast<long>(std::clamp(fy0, -2.0, double(b.h) + 1));
        }
        const double fx = px - fx0;
        const double fy = py - fy0;
        double v00, v10, v01, v11;
        if (x0 >= 0 && y0 >= 0 && x0 + 1 < b.w && y0 + 1 < b.h) {
            const std::uint8_t* row = b.gray.data() +
                                      static_cast<std::size_t>(y0) * static_cast<std::size_t>(b.w) +
                                      static_cast<std::size_t>(x0);
            v00 = tone(row[0]);
            v10 = tone(row[1]);
            v01 = tone(row[b.w]);
            v11 = tone(row[b.w + 1]);
        } else {
            v00 = value(x0, y0);
            v10 = value(x0 + 1, y0);
            v01 = value(x0, y0 + 1);
            v11 = value(x0 + 1, y0 + 1);
        }
        return (1 - fy) * ((1 - fx) * v00 + fx * v10) + fy * ((1 - fx) * v01 + fx * v11);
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

namespace {

// The filter of one raster axis: raster pixel i is the weighted sum of the
// `count` picture pixels from first[i] on, weighed by weights[i * count …].
// Every raster pixel has the same number of weights, zeros filling the
// shorter ones, so that the sums run without a per-pixel length.
struct Taps {
    int count = 1;
    std::vector<int> first;
    std::vector<float> weights;
};

// The taps mapping `from` picture pixels onto `to` raster pixels: raster
// pixel i's centre lies at (i + 0.5) · from / to − 0.5 in picture pixel
// centres, and the picture pixels within `radius` of it are weighted by a
// tent falling to zero at `radius`, the weights summing to one. The radius
// is one picture pixel when enlarging (linear interpolation between the two
// nearest pixels) and one raster pixel when reducing, so that every picture
// pixel counts. Pixels beyond the picture's edges read as the edge pixel.
Taps taps(int from, int to) {
    const double ratio = double(from) / to;
    const double radius = std::max(1.0, ratio);
    // Each raster pixel's weights in a row of `room` of one list (the
    // picture pixels from ⌊centre − radius⌋ to ⌈centre + radius⌉ number at
    // most 2 · radius + 3), rather than a list of its own.
    const std::size_t room = static_cast<std::size_t>(std::ceil(2 * radius)) + 3;
    std::vector<double> spans(static_cast<std::size_t>(to) * room);
    std::vector<int> spanFirst(static_cast<std::size_t>(to));
    std::vector<std::size_t> spanLength(static_cast<std::size_t>(to));
    int widest = 1;
    for (int i = 0; i < to; ++i) {
        const double centre = (i + 0.5) * ratio - 0.5;
        const int lo = static_cast<int>(std::floor(centre - radius));
        const int hi = static_cast<int>(std::ceil(centre + radius));
        const int a = std::clamp(lo, 0, from - 1);
        const int b = std::clamp(hi, 0, from - 1);
        double* w = spans.data() + static_cast<std::size_t>(i) * room;
        double sum = 0;
        for (int j = lo; j <= hi; ++j) {
            const double weight = 1 - std::abs(j - centre) / radius;
            if (weight <= 0) continue;
            w[static_cast<std::size_t>(std::clamp(j, 0, from - 1) - a)] += weight;
            sum += weight;
        }
        // Zero weights at either end are dropped; the others, divided by
        // their sum, are moved to the row's start.
        std::size_t s = 0, e = static_cast<std::size_t>(b - a + 1);
        while (s + 1 < e && w[s] == 0)
            ++s;
        while (e > s + 1 && w[e - 1] == 0)
            --e;
        spanFirst[static_cast<std::size_t>(i)] = a + static_cast<int>(s);
        spanLength[static_cast<std::size_t>(i)] = e - s;
        for (std::size_t k = s; k < e; ++k)
            w[k - s] = w[k] / sum;
        widest = std::max(widest, static_cast<int>(e - s));
    }
    Taps t;
    t.count = std::min(widest, from);
    t.first.resize(static_cast<std::size_t>(to));
    t.weights.assign(static_cast<std::size_t>(to) * static_cast<std::size_t>(t.count), 0.0f);
    for (int i = 0; i < to; ++i) {
        const int spanStart = spanFirst[static_cast<std::size_t>(i)];
        const double* weights = spans.data() + static_cast<std::size_t>(i) * room;
        // Moved back from the far edge so that all `count` pixels exist.
        const int first = std::max(0, std::min(spanStart, from - t.count));
        t.first[static_cast<std::size_t>(i)] = first;
        float* w =
            t.weights.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(t.count);
        for (std::size_t k = 0; k < spanLength[static_cast<std::size_t>(i)]; ++k)
            w[static_cast<std::size_t>(spanStart - first) + k] = static_cast<float>(weights[k]);
    }
    return t;
}

// The weighted sum of `count` values from `in` on, rounded to a grey value.
template <int Count> std::uint8_t tapped(const float* in, const float* w, int count) {
    float sum = 0;
    if constexpr (Count > 0) {
        for (int k = 0; k < Count; ++k)
            sum += w[k] * in[k];
    } else {
        for (int k = 0; k < count; ++k)
            sum += w[k] * in[k];
    }
    // The weights are positive and sum to one, so the sum lies within 0 … 255
    // (give or take rounding far below a half).
    return static_cast<std::uint8_t>(sum + 0.5f);
}

// One raster row summed across from a row of picture width. `byTap` holds
// the weights tap by tap (tap k of pixel x at k · w + x), so that four
// neighbouring pixels are summed at a time, each exactly as tapped() sums
// it: the same products added in the same order.
template <int Count>
void reduceRow(const float* column, const Taps& across, const float* byTap, std::uint8_t* out,
               int w) {
    const int count = across.count;
    int x = 0;
#if defined(__SSE2__)
    if constexpr (Count == 2) {
        // Two neighbouring taps (enlarging): each pixel's pair of values
        // read at once and sorted into the first taps and the second ones.
        const __m128 half = _mm_set1_ps(0.5f);
        const float* tap1 = byTap + static_cast<std::size_t>(w);
        const auto pair = [&](int first) {
            std::uint64_t two;
            std::memcpy(&two, column + first, sizeof two);
            return _mm_castsi128_ps(_mm_cvtsi64_si128(static_cast<long long>(two)));
        };
        for (; x + 4 <= w; x += 4) {
            const int* first = across.first.data() + x;
            const __m128 lo = _mm_movelh_ps(pair(first[0]), pair(first[1]));
            const __m128 hi = _mm_movelh_ps(pair(first[2]), pair(first[3]));
            const __m128 in0 = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 in1 = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
            __m128 sum = _mm_add_ps(_mm_setzero_ps(), _mm_mul_ps(_mm_loadu_ps(byTap + x), in0));
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(tap1 + x), in1));
            const __m128i v = _mm_cvttps_epi32(_mm_add_ps(sum, half));
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v, v), _mm_setzero_si128());
            const int four = _mm_cvtsi128_si32(bytes);
            std::memcpy(out + x, &four, 4);
        }
    } else if constexpr (Count > 0) {
        const __m128 half = _mm_set1_ps(0.5f);
        for (; x + 4 <= w; x += 4) {
            const int* first = across.first.data() + x;
            __m128 sum = _mm_setzero_ps();
            for (int k = 0; k < Count; ++k) {
                const __m128 in = _mm_setr_ps(column[first[0] + k], column[first[1] + k],
                                              column[first[2] + k], column[first[3] + k]);
                const __m128 weight =
                    _mm_loadu_ps(byTap + static_cast<std::size_t>(k) * static_cast<std::size_t>(w) +
                                 static_cast<std::size_t>(x));
                sum = _mm_add_ps(sum, _mm_mul_ps(weight, in));
            }
            // Truncated as the conversion to a byte truncates; the values
            // lie within 0 … 255, so the narrowing packs keep them.
            const __m128i v = _mm_cvttps_epi32(_mm_add_ps(sum, half));
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(v, v), _mm_setzero_si128());
            const int four = _mm_cvtsi128_si32(bytes);
            std::memcpy(out + x, &four, 4);
        }
    }
#else
    (void)byTap;
#endif
    for (; x < w; ++x)
        out[x] = tapped<Count>(column + across.first[static_cast<std::size_t>(x)],
                               across.weights.data() +
                                   static_cast<std::size_t>(x) * static_cast<std::size_t>(count),
                               count);
}

// column[x] = weight · in[x], or column[x] += weight · in[x] when `add`, for
// x < n; four at a time where the processor can, with the same products and
// sums.
void weighRow(const std::uint8_t* in, float weight, float* column, int n, bool add) {
    int x = 0;
#if defined(__SSE2__)
    const __m128 factor = _mm_set1_ps(weight);
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= n; x += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
        const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
        const auto weigh = [&](int j, __m128i values) {
            float* at = column + x + 4 * j;
            __m128 v = _mm_mul_ps(factor, _mm_cvtepi32_ps(values));
            if (add) v = _mm_add_ps(_mm_loadu_ps(at), v);
            _mm_storeu_ps(at, v);
        };
        weigh(0, _mm_unpacklo_epi16(lo, zero));
        weigh(1, _mm_unpackhi_epi16(lo, zero));
        weigh(2, _mm_unpacklo_epi16(hi, zero));
        weigh(3, _mm_unpackhi_epi16(hi, zero));
    }
#endif
    for (; x < n; ++x)
        column[x] = add ? column[x] + weight * in[x] : weight * in[x];
}

} // namespace

std::optional<Bitmap> bitmap(const GreyView& picture) {
    if (!picture.values || picture.stride < picture.w) return std::nullopt;
    const auto size = rasterSize(picture.w, picture.h);
    if (!size) return std::nullopt;
    Bitmap b{size->w, size->h, size->scale, {}};
    try {
        b.gray.resize(static_cast<std::size_t>(b.w) * static_cast<std::size_t>(b.h));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    const Taps across = taps(picture.w, b.w);
    const Taps down = taps(picture.h, b.h);
    std::vector<float> byTap(across.weights.size());
    for (int x = 0; x < b.w; ++x)
        for (int k = 0; k < across.count; ++k)
            byTap[static_cast<std::size_t>(k) * static_cast<std::size_t>(b.w) +
                  static_cast<std::size_t>(x)] =
                across
                    .weights[static_cast<std::size_t>(x) * static_cast<std::size_t>(across.count) +
                             static_cast<std::size_t>(k)];
    // Row by row: the picture rows a raster row takes are summed down into
    // one row of picture width, which is then summed across. Bands of rows
    // are rastered apart, on idle helper threads as well as this one, each
    // summing down into a row of its own.
    const int bands = (b.h + rasterBandRows - 1) / rasterBandRows;
    const std::size_t helpers = b.gray.size() / rasterPixelsPerHelper;
    std::atomic<bool> failed{false};
    shareWork(static_cast<std::size_t>(bands), helpers, {}, [&](std::size_t band) {
        std::vector<float> column;
        try {
            column.resize(static_cast<std::size_t>(picture.w));
        } catch (const std::bad_alloc&) {
            failed = true;
            return;
        }
        const int from = static_cast<int>(band) * rasterBandRows;
        const int to = std::min(b.h, from + rasterBandRows);
        for (int y = from; y < to; ++y) {
            const float* wy = down.weights.data() +
                              static_cast<std::size_t>(y) * static_cast<std::size_t>(down.count);
            const int first = down.first[static_cast<std::size_t>(y)];
            const auto row = [&](int k) { return picture.values + (first + k) * picture.stride; };
            weighRow(row(0), wy[0], column.data(), picture.w, false);
            for (int k = 1; k < down.count; ++k)
                if (wy[k] != 0) weighRow(row(k), wy[k], column.data(), picture.w, true);
            std::uint8_t* out =
                b.gray.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(b.w);
            switch (across.count) {
            case 1:
                reduceRow<1>(column.data(), across, byTap.data(), out, b.w);
                break;
            case 2:
                reduceRow<2>(column.data(), across, byTap.data(), out, b.w);
                break;
            case 3:
                reduceRow<3>(column.data(), across, byTap.data(), out, b.w);
                break;
            case 4:
                reduceRow<4>(column.data(), across, byTap.data(), out, b.w);
                break;
            default:
                reduceRow<0>(column.data(), across, byTap.data(), out, b.w);
            }
        }
    });
    if (failed) return std::nullopt;
    return b;
}
namespace detail {

namespace {

template <typename V> double ringArea(std::span<const V> ring) {
    double sum = 0;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = point(ring[i]);
        const Point b = point(ring[i + 1 < n ? i + 1 : 0]);
        sum += a.x * b.y - b.x * a.y;
    }
    return sum / 2;
}

} // namespace

double area(const std::vector<Point>& ring) {
    return ringArea(std::span<const Point>(ring));
}

namespace {

// Whether each pixel of a raster row is traced, as 0 or 1.
void tracedRow(const std::uint8_t* gray, std::uint8_t* out, int count, std::uint8_t t,
               bool invert) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i limit = _mm_set1_epi8(static_cast<char>(t));
    const __m128i one = _mm_set1_epi8(1);
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= count; x += 16) {
        const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gray + x));
        // t − g saturates to 0 exactly where g ≥ t.
        const __m128i atLeast = _mm_cmpeq_epi8(_mm_subs_epu8(limit, g), zero);
        const __m128i traced =
            invert ? _mm_and_si128(atLeast, one) : _mm_andnot_si128(atLeast, one);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), traced);
    }
#endif
    for (; x < count; ++x)
        out[x] = invert ? gray[x] >= t : gray[x] < t;
}

// The edge flags of a row of `count` vertices from the traced pixels of the
// rows above and below it (0 or 1, padded with an untraced pixel at each
// end, so index x is pixel x − 1): bit d is set when the boundary leaves the
// vertex in direction d, the traced pixel on its right-hand side.
void edgeRow(const std::uint8_t* above, const std::uint8_t* below, std::uint8_t* flags, int count) {
    int x = 0;
#if defined(__SSE2__)
    // Every lane holds 0 or 1, so 16-bit shifts by at most 3 stay inside
    // their byte.
    for (; x + 16 <= count; x += 16) {
        const auto load = [](const std::uint8_t* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        };
        const __m128i a0 = load(above + x), a1 = load(above + x + 1);
        const __m128i b0 = load(below + x), b1 = load(below + x + 1);
        const __m128i f = _mm_or_si128(
            _mm_or_si128(_mm_andnot_si128(a1, b1), _mm_slli_epi16(_mm_andnot_si128(b1, b0), 1)),
            _mm_or_si128(_mm_slli_epi16(_mm_andnot_si128(b0, a0), 2),
                         _mm_slli_epi16(_mm_andnot_si128(a0, a1), 3)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(flags + x), f);
    }
#endif
    for (; x < count; ++x) {
        const int a0 = above[x], a1 = above[x + 1], b0 = below[x], b1 = below[x + 1];
        flags[x] = static_cast<std::uint8_t>((b1 & ~a1) | ((b0 & ~b1) << 1) | ((a0 & ~b0) << 2) |
                                             ((a1 & ~a0) << 3));
    }
}

// The first index from i on whose byte is not zero, or n.
std::size_t nextSet(const std::uint8_t* bytes, std::size_t i, std::size_t n) {
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        if (word != 0) break;
    }
    while (i < n && bytes[i] == 0)
        ++i;
    return i;
}

// The number of set bits in a list of bytes.
// The bits set in a word, counted by adding neighbouring counts: the build
// targets processors without a bit count instruction, where std::popcount
// becomes a library call.
inline std::size_t bitsSet(std::uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<std::size_t>((x * 0x0101010101010101u) >> 56);
}

std::size_t bitCount(const std::uint8_t* bytes, std::size_t n) {
    std::size_t count = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: each byte's bits counted in place by adding
    // neighbouring counts, the bytes' counts summed by the sum of absolute
    // differences from zero.
    const __m128i zero = _mm_setzero_si128();
    const __m128i m1 = _mm_set1_epi8(0x55), m2 = _mm_set1_epi8(0x33), m4 = _mm_set1_epi8(0x0f);
    __m128i sums = zero;
    for (; i + 16 <= n; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        x = _mm_sub_epi8(x, _mm_and_si128(_mm_srli_epi16(x, 1), m1));
        x = _mm_add_epi8(_mm_and_si128(x, m2), _mm_and_si128(_mm_srli_epi16(x, 2), m2));
        x = _mm_and_si128(_mm_add_epi8(x, _mm_srli_epi16(x, 4)), m4);
        sums = _mm_add_epi64(sums, _mm_sad_epu8(x, zero));
    }
    count = static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
            static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#endif
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        count += bitsSet(word);
    }
    for (; i < n; ++i)
        count += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(bytes[i])));
    return count;
}

// Walks every boundary of the thresholded bitmap, appending each ring's
// vertices to `ring` and then calling `take(first)` with the index of the
// ring's first vertex there (`take` may cut the list back to drop the ring);
// stops early, answering false, when `cancelled` says so. Before the first
// ring, `expect` is told how many vertices all rings hold together.
template <typename Ring, typename Take, typename Expect>
bool walk(const Bitmap& b, const Options& options, const std::function<bool()>& cancelled,
          Ring& ring, Take&& take, Expect&& expect) {
    if (!validBitmap(b)) return true;
    const auto t = static_cast<std::uint8_t>(std::clamp(options.threshold, 0, 255));
    const int w = b.w;
    const int h = b.h;

    // One byte per vertex: bit 1 << d is set while the edge leaving it in
    // direction d is still to be walked.
    const std::size_t stride = static_cast<std::size_t>(w) + 1;
    const std::size_t vertices = stride * (static_cast<std::size_t>(h) + 1);
    std::vector<std::uint8_t, LargeMemory::Allocator<std::uint8_t>> flags(vertices);
    // In bands of vertex rows, on idle helper threads as well as this one;
    // each band counts the edges it holds.
    const int bands = (h + 1 + rasterBandRows - 1) / rasterBandRows;
    std::vector<std::size_t> edges(static_cast<std::size_t>(bands));
    std::atomic<bool> failed{false};
    shareWork(static_cast<std::size_t>(bands), vertices / rasterPixelsPerHelper, {},
              [&](std::size_t band) {
                  const auto traced = [&](int y, std::uint8_t* out) {
                      tracedRow(b.gray.data() +
                                    static_cast<std::size_t>(y) * static_cast<std::size_t>(w),
                                out + 1, w, t, options.invert);
                  };
                  std::vector<std::uint8_t> above, below;
                  try {
                      above.assign(stride + 1, 0);
                      below.assign(stride + 1, 0);
                  } catch (const std::bad_alloc&) {
                      failed = true;
                      return;
                  }
                  const int from = static_cast<int>(band) * rasterBandRows;
                  const int to = std::min(h + 1, from + rasterBandRows);
                  if (from > 0) traced(from - 1, above.data());
                  for (int vy = from; vy < to; ++vy) {
                      if (vy < h)
                          traced(vy, below.data());
                      else
                          std::fill(below.begin(), below.end(), 0);
                      edgeRow(above.data(), below.data(),
                              flags.data() + static_cast<std::size_t>(vy) * stride, w + 1);
                      std::swap(above, below);
                  }
                  edges[band] = bitCount(flags.data() + static_cast<std::size_t>(from) * stride,
                                         static_cast<std::size_t>(to - from) * stride);
              });
    if (failed) throw std::bad_alloc();

    // Every edge is walked once, and adds one vertex to its ring.
    std::size_t total = 0;
    for (const std::size_t e : edges)
        total += e;
    expect(total);

    const std::array<long, 4> step{1, static_cast<long>(stride), -1, -static_cast<long>(stride)};
    // Rings start at their first vertex in row order, and in a vertex's
    // lowest open direction.
    for (std::size_t start = nextSet(flags.data(), 0, vertices); start < vertices;
         start = nextSet(flags.data(), start + 1, vertices)) {
        while (flags[start] != 0) {
            if (cancelled && cancelled()) return false;
            int d = std::countr_zero(static_cast<unsigned>(flags[start]));
            const std::size_t first = ring.size();
            std::size_t v = start;
            int x = static_cast<int>(start % stride);
            int y = static_cast<int>(start / stride);
            for (;;) {
                ring.emplace_back(x, y);
                flags[v] &= static_cast<std::uint8_t>(~(1u << d));
                v = static_cast<std::size_t>(static_cast<long>(v) + step[d]);
                x += dx[d];
                y += dy[d];
                const unsigned open = flags[v];
                if (v == start || open == 0) break;
                const int right = (d + 1) & 3;
                const int left = (d + 3) & 3;
                if (open & (1u << right))
                    d = right;
                else if (open & (1u << d))
                    ;
                else if (open & (1u << left))
                    d = left;
                else
                    break; // only the way back is left: cannot happen on a sound edge map
            }
            take(first);
        }
    }
    return true;
}

// Runs between two corners whose points all lie close to the chord between
// them are put exactly on it. The curve fitter takes its end tangents from
// the first few points of a run, and a corner whose pixels were blended by
// the raster scaling tilts that estimate by a fraction of a degree — enough
// over a long edge to split a straight side into curved pieces.
void straightenRuns(std::span<Point> points, const std::vector<int>& corners, double tolerance) {
    const std::size_t m = corners.size();
    const std::size_t n = points.size();
    if (m < 2) return;
    const double limit = straightRunDeviation * tolerance;
    for (std::size_t j = 0; j < m; ++j) {
        const std::size_t s = static_cast<std::size_t>(corners[j]);
        const std::size_t e = static_cast<std::size_t>(corners[(j + 1) % m]);
        const std::size_t count = (e + n - s) % n; // points after s up to e, e excluded
        if (count < minStraightRun) continue;
        const Point a = points[s];
        const Point b = points[e];
        const Point chord = b - a;
        const double len = chord.length();
        if (len <= 0) continue;
        const Point dir = chord / len;
        bool straight = true;
        for (std::size_t t = 1; t < count && straight; ++t) {
            const Point q = points[(s + t) % n];
            const double along = dot(q - a, dir);
            straight =
                std::abs(cross(dir, q - a)) <= limit && along > -limit && along < len + limit;
        }
        if (!straight) continue;
        for (std::size_t t = 1; t < count; ++t) {
            Point& q = points[(s + t) % n];
            q = a + std::clamp(dot(q - a, dir), 0.0, len) * dir;
        }
    }
}

} // namespace

std::vector<std::vector<Point>> boundaries(const Bitmap& bitmap, const Options& options,
                                           const std::function<bool()>& cancelled) {
    std::vector<std::vector<Point>> rings;
    std::vector<Point> ring;
    if (!walk(
            bitmap, options, cancelled, ring,
            [&](std::size_t) {
                rings.push_back(ring);
                ring.clear();
            },
            [](std::size_t) {}))
        return {};
    return rings;
}

namespace {

// A boundary prepared for curve fitting as FitInput holds it, its points
// lying in room given to it.
struct PreparedRing {
    std::span<const Point> points;
    std::vector<int> corners;
    double tolerance = 0;
};

// Prepares the ring p, writing its points into `room`, which holds at least
// twice as many points as the ring (a point for each edge and one for each
// corner).
template <typename V>
std::optional<PreparedRing> prepareRing(std::span<const V> p, const Options& options,
                                        const Bitmap& bitmap, std::span<Point> room) {
    const long n = static_cast<long>(p.size());
    if (n < 4) return std::nullopt;

    // Corners: points whose arms k steps back and ahead meet at less than
    // the corner angle, and which are sharper than their neighbours.
    const int cornerSetting = std::clamp(options.corners, 0, 100);
    const double theta = (cornerSetting * 0.7 + 90) * std::numbers::pi / 180;
    const double cosTheta = std::cos(theta);
    const long k = std::min(n / 4, 4L);
    const StepDirections& directions = stepDirections();
    std::vector<double> sharpness;
    sharpness.reserve(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        const V here = p[static_cast<std::size_t>(i)];
        const Point a = unitStep(directions, here, at(p, i - k));
        const Point b = unitStep(directions, here, at(p, i + k));
        const double ab = dot(a, b);
        sharpness.push_back(ab > cosTheta ? ab : -2);
    }
    std::vector<char> corner(static_cast<std::size_t>(n), 0);
    std::vector<char> nearCorner(static_cast<std::size_t>(n), 0);
    std::size_t cornerCount = 0;
    for (long i = 0; i < n; ++i) {
        const double s = sharpness[static_cast<std::size_t>(i)];
        if (s <= -2) continue;
        bool peak = true;
        for (long j = 1; j <= k && peak; ++j)
            peak = at(sharpness, i + j) <= s && at(sharpness, i - j) < s;
        if (!peak) continue;
        corner[static_cast<std::size_t>(i)] = 1;
        ++cornerCount;
        for (long j = -3; j <= 2; ++j)
            nearCorner[static_cast<std::size_t>(((i + j) % n + n) % n)] = 1;
    }

    // One refined point per ring edge, moved along the edge normal to where
    // the grey values put the boundary. They are worked on at the end of the
    // final ring's list, which holds a corner point before each corner's
    // edge point as well, and moved into place at last.
    PreparedRing out;
    const std::span<Point> points = room.first(static_cast<std::size_t>(n) + cornerCount);
    out.points = points;
    const std::span<Point> q = points.subspan(cornerCount);
    const Sampler sample{bitmap, options.invert};
    const bool canSample = validBitmap(bitmap);
    for (long i = 0; i < n; ++i) {
        const Point a = point(p[static_cast<std::size_t>(i)]);
        const Point b = point(at(p, i + 1));
        const Point m = (a + b) / 2;
        q[static_cast<std::size_t>(i)] = m;
        if (!canSample) continue;
        const Point e = nearCorner[static_cast<std::size_t>(i)]
                            ? b - a
                            : unitStep(directions, at(p, i - 3), at(p, i + 4));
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

    // Two smoothing passes, leaving the edges at corners alone. Each pass
    // works in place from the points before it: the previous point's old
    // value and the first point's are kept aside.
    for (int pass = 0; pass < 2; ++pass) {
        const Point first = q[0];
        Point before = q[static_cast<std::size_t>(n - 1)];
        for (long i = 0; i < n; ++i) {
            Point& here = q[static_cast<std::size_t>(i)];
            const Point old = here;
            const Point after = i + 1 < n ? q[static_cast<std::size_t>(i + 1)] : first;
            if (!corner[static_cast<std::size_t>(i)] && !at(corner, i + 1))
                here = (before + 2 * old + after) / 4;
            before = old;
        }
    }

    // The final ring: a corner point where the lines of the edges before and
    // after a corner meet, then the refined edge points. The corner points
    // are found first, as they read the edge points around them.
    std::vector<Point> cornerPoints;
    cornerPoints.reserve(cornerCount);
    for (long i = 0; i < n; ++i) {
        if (corner[static_cast<std::size_t>(i)]) {
            const Point v = point(p[static_cast<std::size_t>(i)]);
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
            cornerPoints.push_back(cp);
        }
    }
    // Moved forward into place: a point is never written beyond where the
    // edge points not yet moved lie.
    out.corners.reserve(cornerCount);
    std::size_t to = 0;
    auto cornerPoint = cornerPoints.begin();
    for (long i = 0; i < n; ++i) {
        if (corner[static_cast<std::size_t>(i)]) {
            out.corners.push_back(static_cast<int>(to));
            points[to++] = *cornerPoint++;
        }
        points[to++] = q[static_cast<std::size_t>(i)];
    }

    const double paths = std::clamp(options.paths, 0, 100);
    out.tolerance = std::pow(2.0, 4 * (1 - paths / 100)) * 0.1 * std::max(bitmap.scale, 1.0);
    straightenRuns(points, out.corners, out.tolerance);
    return out;
}

} // namespace

std::optional<FitInput> prepare(const std::vector<Point>& ring, const Options& options,
                                const Bitmap& bitmap) {
    std::vector<Point> room(2 * ring.size());
    auto prepared = prepareRing(std::span<const Point>(ring), options, bitmap, room);
    if (!prepared) return std::nullopt;
    room.resize(prepared->points.size());
    return FitInput{std::move(room), std::move(prepared->corners), prepared->tolerance};
}

} // namespace detail

namespace {

// Below this many boundary points in all, the calling thread fits them alone.
constexpr std::size_t pointsPerHelper = 8192;

} // namespace

std::vector<Outline> outlines(const Bitmap& bitmap, const Options& options,
                              const std::function<bool()>& cancelled) {
    const double noise = options.noise < 2 ? 1 : options.noise;
    const double scale = std::max(bitmap.scale, 1.0);
    const double smallest = noise * scale * scale;

    // The boundaries big enough to keep, one after another, found in order
    // on this thread.
    std::vector<Vertex, LargeMemory::Allocator<Vertex>> points;
    std::vector<std::size_t> ends;
    // Room for every vertex up front: growing the list would copy it and
    // touch fresh pages each time, and pages never used cost nothing. Rings
    // are walked straight into it and a small one is cut off again.
    if (!detail::walk(
            bitmap, options, cancelled, points,
            [&](std::size_t first) {
                const std::span<const Vertex> ring(points.data() + first, points.size() - first);
                if (std::abs(detail::ringArea(ring)) < smallest)
                    points.resize(first);
                else
                    ends.push_back(points.size());
            },
            [&](std::size_t total) { points.reserve(total); }))
        return {};

    // Each prepared apart, the longest first so that helpers finish
    // together, then cut at its corners into pieces that are fitted apart
    // as well, the longest first again: a photo's outline may hold half of
    // all points. The results keep the order the boundaries were found in.
    const std::size_t count = ends.size();
    const auto ring = [&](std::size_t i) {
        const std::size_t begin = i > 0 ? ends[i - 1] : 0;
        return std::span<const Vertex>(points.data() + begin, ends[i] - begin);
    };
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return ring(a).size() > ring(b).size(); });
    const std::size_t helpers = points.size() / pointsPerHelper;
    constexpr int reach = 3;
    // The prepared points of all boundaries in one block, each boundary's
    // at twice the place of its first vertex: large pages where they fill
    // one, rather than list after list taken from the heap (whose every
    // fresh page costs a trap of its own). Not zeroed first: each boundary
    // writes the points it reads.
    const LargeMemory::Block<Point> room(2 * points.size());
    std::vector<std::optional<detail::PreparedRing>> inputs(count);
    std::vector<std::vector<PathOps::LoopPiece>> pieces(count);
    if (!shareWork(count, helpers, cancelled, [&](std::size_t k) {
            const std::size_t i = order[k];
            const std::size_t begin = i > 0 ? ends[i - 1] : 0;
            auto input = detail::prepareRing(
                ring(i), options, bitmap,
                std::span<Point>(room.data() + 2 * begin, 2 * (ends[i] - begin)));
            if (!input) return;
            auto cut = PathOps::loopPieces(input->points, input->corners, reach, {});
            if (!cut) return;
            pieces[i] = std::move(*cut);
            inputs[i] = std::move(input);
        }))
        return {};

    struct Task {
        std::size_t ring, piece;
        int span;
    };
    std::vector<Task> tasks;
    std::vector<std::vector<std::vector<PathOps::Cubic>>> cubics(count);
    for (std::size_t i = 0; i < count; ++i) {
        cubics[i].resize(pieces[i].size());
        for (std::size_t j = 0; j < pieces[i].size(); ++j)
            tasks.push_back({i, j, pieces[i][j].span});
    }
    std::stable_sort(tasks.begin(), tasks.end(),
                     [](const Task& a, const Task& b) { return a.span > b.span; });
    const bool finished = shareWork(tasks.size(), helpers, cancelled, [&](std::size_t k) {
        const Task& t = tasks[k];
        const detail::PreparedRing& input = *inputs[t.ring];
        cubics[t.ring][t.piece] = PathOps::fitPiece(input.points, pieces[t.ring][t.piece], reach,
                                                    input.tolerance * input.tolerance);
    });
    if (!finished) return {};
    std::vector<Outline> result;
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        if (inputs[i]) result.push_back(PathOps::joinedNodes(cubics[i]));
    return result;
}

} // namespace kestrova::Tracer
