#pragma once

// Comparisons of two bitmaps pixel by pixel, on straight (not
// premultiplied) 8-bit channels, for tests that hold one rendering against
// another.

#include <QImage>

#include <algorithm>
#include <cstdlib>

namespace kestrova::test {

namespace detail {
// Calls `visit(largest channel difference)` for each pixel of two bitmaps of
// one size.
template <typename Visit> void eachPixelDifference(const QImage& a, const QImage& b, Visit visit) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            visit(std::max({std::abs(qRed(p[col]) - qRed(q[col])),
                            std::abs(qGreen(p[col]) - qGreen(q[col])),
                            std::abs(qBlue(p[col]) - qBlue(q[col])),
                            std::abs(qAlpha(p[col]) - qAlpha(q[col]))}));
    }
}
} // namespace detail

// The largest difference of any channel of any pixel; 256 for bitmaps of
// different sizes.
inline int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 256;
    int largest = 0;
    detail::eachPixelDifference(a, b, [&](int d) { largest = std::max(largest, d); });
    return largest;
}

// How many pixels have a channel that differs by more than `tolerance`
// (rounding, by default); -1 for bitmaps of different sizes.
inline int differingPixels(const QImage& a, const QImage& b, int tolerance = 2) {
    if (a.size() != b.size()) return -1;
    int count = 0;
    detail::eachPixelDifference(a, b, [&](int d) { count += d > tolerance; });
    return count;
}

} // namespace kestrova::test
