/*
 * Paints the icon at a requested pixel size and writes it out as a set of PNG files. writeSet
 * walks the table from rows, has draw paint each entry afresh, encodes the result in memory and
 * passes the bytes to writeAtomically. Inside draw the layers go from back to front: shadow,
 * square, glyph. The shadow starts as an alpha mask, which blurAlpha softens through repeated
 * calls to boxPass.
 */
#include "app/AppIcon.h"

#include "platform/AtomicFile.h"
#include "ui/Icon.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace kestrova::AppIcon {

const QList<Row>& rows() {
    // Some pixel sizes occur twice, such as 32 for 16x16@2x and 32x32, so the name and not the
    // size identifies a row.
    static const QList<Row> table = {
        {16, QStringLiteral("16x16")},    {32, QStringLiteral("16x16@2x")},
        {32, QStringLiteral("32x32")},    {64, QStringLiteral("32x32@2x")},
        {128, QStringLiteral("128x128")}, {256, QStringLiteral("128x128@2x")},
        {256, QStringLiteral("256x256")}, {512, QStringLiteral("256x256@2x")},
        {512, QStringLiteral("512x512")}, {1024, QStringLiteral("512x512@2x")}};
    return table;
}

namespace {

// One box pass of radius r along rows (horizontal) of an 8-bit alpha plane.
void boxPass(std::vector<float>& data, int w, int h, int r, bool horizontal) {
    // Results go to a second buffer because the sliding sum still has to subtract original values
    // behind the current position.
    std::vector<float> out(data.size());
    const int n = horizontal ? w : h;
    const int lines = horizontal ? h : w;
    const float scale = 1.0f / float(2 * r + 1);
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> float {
            if (i < 0 || i >= n) return 0.0f; // transparent beyond the edge
            return horizontal ? data[size_t(line) * w + i] : data[size_t(i) * w + line];
        };
        float sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += at(i);
        for (int i = 0; i < n; ++i) {
            (horizontal ? out[size_t(line) * w + i] : out[size_t(i) * w + line]) = sum * scale;
            // Slides the window by one sample instead of summing it anew, so the cost per pixel
            // does not grow with r. With r = 1, the step from i = 4 to 5 adds sample 6 and drops
            // sample 3.
            sum += at(i + r + 1) - at(i - r);
        }
    }
    data.swap(out);
}

} // namespace

void blurAlpha(QImage& alpha, double sigma) {
    if (sigma <= 0 || alpha.isNull()) return;
    if (alpha.format() != QImage::Format_Alpha8)
        alpha = alpha.convertToFormat(QImage::Format_Alpha8);
    const int w = alpha.width(), h = alpha.height();
    // Three box passes of this width come close to a Gaussian of sigma.
    const int r = std::max(1, int(std::lround((std::sqrt(4.0 * sigma * sigma + 1.0) - 1.0) / 2.0)));
    std::vector<float> data(size_t(w) * h);
    // Pixels are read by scan line because QImage pads its rows to four bytes, while data is
    // packed without gaps.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            data[size_t(y) * w + x] = alpha.constScanLine(y)[x];
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(data, w, h, r, true);
        boxPass(data, w, h, r, false);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            alpha.scanLine(y)[x] =
                uchar(std::clamp(std::lround(data[size_t(y) * w + x]), 0L, 255L));
}

QImage draw(int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const double s = pixels / 1024.0;
    const QRectF square(100 * s, 100 * s, 824 * s, 824 * s);
    const double radius = 185 * s;

    // The shadow: the square's silhouette, 10 px lower, blurred by 24 px
    // (a Gaussian of half that deviation), black at 30 %.
    QImage mask(pixels, pixels, QImage::Format_Alpha8);
    mask.fill(0);
    {
        // The inner scope ends this painter before blurAlpha changes the mask's pixels.
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing);
        m.setPen(Qt::NoPen);
        m.setBrush(Qt::black);
        m.drawRoundedRect(square.translated(0, 10), radius, radius);
    }
    blurAlpha(mask, 12);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QImage shadow(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(QColor(0, 0, 0, int(0.3 * 255 + 0.5)));
    {
        QPainter sp(&shadow);
        // DestinationIn scales the fill's alpha of 77 by the mask: 255 keeps 77, 0 leaves nothing.
        sp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        sp.drawImage(0, 0, mask);
    }
    p.drawImage(0, 0, shadow);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.12f, 0.12f, 0.12f));
    p.drawRoundedRect(square, radius, radius);

    // The glyph covers 560 of the 1024 units, centred.
    const QPainterPath glyph = Icon::glyphPath(QStringLiteral("stylus_fountain_pen"));
    if (!glyph.isEmpty()) {
        p.save();
        // The transforms reach the path in reverse order of these calls: centre on the origin,
        // enlarge, move to the middle. At 1024 pixels the 24-unit box spans 232 to 792.
        p.translate(512 * s, 512 * s);
        p.scale(560.0 / 24 * s, 560.0 / 24 * s);
        p.translate(-12, -12);
        p.setBrush(Qt::white);
        p.drawPath(glyph);
        p.restore();
    }
    p.end();
    return image;
}

QStringList writeSet(const QString& folder) {
    QDir().mkpath(folder);
    QStringList failed;
    for (const Row& row : rows()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!draw(row.pixels).save(&buffer, "PNG")) continue;
        const QString path =
            QDir(folder).filePath(QStringLiteral("icon_") + row.setName + QStringLiteral(".png"));
        QString why;
        if (!writeAtomically(path, png, why)) failed << path;
    }
    return failed;
}

} // namespace kestrova::AppIcon
