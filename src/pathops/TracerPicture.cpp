// The tracer's Qt front and back ends: any picture Qt decodes, made a grey
// picture (over white, or its transparency) and rastered by the tracer's
// grey scaler; traced outlines as the document's sub-paths.
#include "pathops/Tracer.h"

#include <QImage>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <vector>

namespace kestrova::Tracer {

namespace {

// Picture rows converted to premultiplied ARGB at a time, for pictures in
// other formats.
constexpr int rowsPerChunk = 64;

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

// Hands `rows` every row of the picture as premultiplied ARGB pixels, with
// its index; pictures in other formats are converted a few rows at a time.
// False when memory runs out.
template <typename Rows> bool forEachArgbRow(const QImage& picture, Rows&& rows) {
    const QImage::Format format = picture.format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied) {
        for (int y = 0; y < picture.height(); ++y)
            rows(reinterpret_cast<const QRgb*>(picture.constScanLine(y)), y);
        return true;
    }
    for (int r0 = 0; r0 < picture.height(); r0 += rowsPerChunk) {
        const int r1 = std::min(picture.height(), r0 + rowsPerChunk);
        QImage part(picture.constScanLine(r0), picture.width(), r1 - r0, picture.bytesPerLine(),
                    format);
        if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono ||
            format == QImage::Format_MonoLSB)
            part.setColorTable(picture.colorTable());
        const QImage argb = part.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (argb.isNull()) return false;
        for (int y = r0; y < r1; ++y)
            rows(reinterpret_cast<const QRgb*>(argb.constScanLine(y - r0)), y);
    }
    return true;
}

// A grey picture of the picture's size (in large pages when it fills one),
// each row made by `row` from the premultiplied ARGB pixels; nothing when
// memory runs out.
template <typename Row>
std::optional<Bitmap::Values> greyPicture(const QImage& picture, Row&& row) {
    Bitmap::Values grey;
    try {
        grey.resize(static_cast<std::size_t>(picture.width()) *
                    static_cast<std::size_t>(picture.height()));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    const int w = picture.width();
    if (!forEachArgbRow(picture, [&](const QRgb* in, int y) {
            row(in, grey.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w), w);
        }))
        return std::nullopt;
    return grey;
}

GreyView view(const Bitmap::Values& grey, const QImage& picture) {
    return {grey.data(), picture.width(), picture.height(), picture.width()};
}

} // namespace

std::optional<Bitmap> bitmap(const QImage& picture) {
    if (picture.isNull()) return std::nullopt;
    if (picture.format() == QImage::Format_Grayscale8)
        return bitmap(GreyView{picture.constBits(), picture.width(), picture.height(),
                               picture.bytesPerLine()});
    std::vector<QRgb> opaque(static_cast<std::size_t>(picture.width()));
    // Premultiplied pixels over white: each channel gains what the pixel
    // lets through, 255 − alpha.
    const auto grey = greyPicture(picture, [&](const QRgb* in, std::uint8_t* out, int w) {
        if (!picture.hasAlphaChannel()) {
            grayRow(in, out, w);
            return;
        }
        for (int x = 0; x < w; ++x) {
            const QRgb p = in[x];
            const unsigned through = 255u - qAlpha(p);
            opaque[static_cast<std::size_t>(x)] =
                qRgb(static_cast<int>(qRed(p) + through), static_cast<int>(qGreen(p) + through),
                     static_cast<int>(qBlue(p) + through));
        }
        grayRow(opaque.data(), out, w);
    });
    if (!grey) return std::nullopt;
    return bitmap(view(*grey, picture));
}

std::optional<Bitmap> alphaBitmap(const QImage& picture) {
    if (picture.isNull() || !picture.hasAlphaChannel()) return std::nullopt;
    const auto grey = greyPicture(picture, [](const QRgb* in, std::uint8_t* out, int w) {
        for (int x = 0; x < w; ++x)
            out[x] = static_cast<std::uint8_t>(255 - qAlpha(in[x]));
    });
    if (!grey) return std::nullopt;
    auto b = bitmap(view(*grey, picture));
    // Traced at the default threshold only where a raster pixel is at least
    // half transparent.
    if (!b || std::none_of(b->gray.begin(), b->gray.end(), [](std::uint8_t v) { return v > 127; }))
        return std::nullopt;
    return b;
}

QList<SubPath> trace(const Bitmap& bitmap, const Options& options,
                     const std::function<bool()>& cancelled) {
    QList<SubPath> paths;
    std::vector<Outline> traced = outlines(bitmap, options, cancelled);
    paths.reserve(static_cast<qsizetype>(traced.size()));
    for (const Outline& nodes : traced)
        paths.push_back({QList<PathNode>(nodes.begin(), nodes.end()), true});
    return paths;
}

} // namespace kestrova::Tracer
