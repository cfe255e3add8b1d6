#pragma once
// Pictures and the tracer. The first byte chooses the input: even, a raw grey
// bitmap (width, height, options, then grey values); odd, picture file bytes
// decoded and traced as a placed picture is. Every traced coordinate is
// finite and every node lies near the raster.

#include "Require.h"

#include "pathops/PictureDecoder.h"
#include "pathops/Tracer.h"

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>

namespace kestrova::fuzz {

inline void checkTrace(const Tracer::Bitmap& bitmap, const Tracer::Options& options) {
    const QList<SubPath> paths = Tracer::trace(bitmap, options);
    const double margin = 4;
    for (const SubPath& sub : paths) {
        require(sub.closed, "a traced sub-path is open");
        for (const PathNode& n : sub.nodes) {
            require(n.p.isFinite() && n.i.isFinite() && n.o.isFinite(),
                    "a traced node is not finite");
            require(n.p.x >= -margin && n.p.y >= -margin && n.p.x <= bitmap.w + margin &&
                        n.p.y <= bitmap.h + margin,
                    "a traced node lies far outside the raster");
        }
    }
}

inline void picture(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    if (data[0] % 2 == 0) {
        if (size < 9) return;
        Tracer::Bitmap b;
        b.w = 1 + data[1] % 64;
        b.h = 1 + data[2] % 64;
        b.scale = 0.25 + (data[3] % 16) / 4.0;
        const Tracer::Options options{data[4] * 2 - 128, data[5] % 128, data[6] % 128, data[7] % 64,
                                      (data[8] & 1) != 0};
        const std::size_t rest = size - 9;
        b.gray.resize(std::size_t(b.w) * std::size_t(b.h), 255);
        for (std::size_t i = 0; i < b.gray.size() && rest > 0; ++i)
            b.gray[i] = data[9 + i % rest];
        checkTrace(b, options);
        return;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QImage image = PictureDecoder::decode(bytes);
    if (image.isNull()) return;
    require(image.width() <= PictureDecoder::maxSide && image.height() <= PictureDecoder::maxSide,
            "a decoded picture is larger than allowed");
    // Large rasters take long to trace and add no new paths through the
    // code: the fuzzer keeps to pictures of up to 128 × 128 pixels.
    if (qint64(image.width()) * image.height() > 128 * 128) return;
    const Tracer::Options options{128, 50, 50, 1, false};
    if (const auto grey = Tracer::bitmap(image)) checkTrace(*grey, options);
    if (const auto alpha = Tracer::alphaBitmap(image)) checkTrace(*alpha, options);
}

} // namespace kestrova::fuzz
