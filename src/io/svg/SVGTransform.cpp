// SVG transform lists ("translate(10 20) rotate(45)") read into one affine
// transform.

#include "io/svg/SVGImport.h"
#include "io/svg/SVGValues.h"

#include <cmath>
#include <numbers>

namespace kestrova {

namespace {

// An unknown name, or a matrix without exactly six numbers, gives the identity, so that function
// drops out while the rest of the list still counts.
AffineTransform function(QStringView name, const QList<double>& p) {
    const qsizetype n = p.size();
    auto radians = [&] { return n > 0 ? p[0] * std::numbers::pi / 180 : 0.0; };
    if (name == u"matrix")
        return n == 6 ? AffineTransform(p[0], p[1], p[2], p[3], p[4], p[5]) : AffineTransform();
    if (name == u"translate")
        return n == 0 ? AffineTransform() : AffineTransform::translation(p[0], n > 1 ? p[1] : 0);
    // One factor scales both axes, so scale(2) equals scale(2 2), whereas a translate without its
    // second number leaves y alone.
    if (name == u"scale") {
        if (n == 0) return {};
        return AffineTransform::scale(p[0], n > 1 ? p[1] : p[0]);
    }
    if (name == u"rotate") {
        const double t = radians();
        const AffineTransform r(std::cos(t), std::sin(t), -std::sin(t), std::cos(t), 0, 0);
        if (n != 3) return r;
        // The left factor applies first: the centre moves to the origin, the turn happens there,
        // and the centre moves back. With rotate(90 10 0), the point (20, 0) goes to (10, 0), then
        // (0, 10), then (10, 10).
        return AffineTransform::translation(-p[1], -p[2]) * r *
               AffineTransform::translation(p[1], p[2]);
    }
    if (name == u"skewX") return AffineTransform(1, 0, std::tan(radians()), 1, 0, 0);
    if (name == u"skewY") return AffineTransform(1, std::tan(radians()), 0, 1, 0, 0);
    return {};
}

} // namespace

AffineTransform SVGImport::transform(QStringView input) {
    QString text = input.toString();
    text.replace(u',', u' ');
    AffineTransform accumulated;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'(', pos);
        // A list that breaks off inside a function ends the reading here, and the functions before
        // it are kept.
        if (open < 0) break;
        const qsizetype close = text.indexOf(u')', open + 1);
        if (close < 0) break;
        const QStringView name = svgTrimmed(QStringView(text).mid(pos, open - pos), false);
        QList<double> numbers;
        for (QStringView piece :
             QStringView(text).mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts))
            appendSvgNumbers(piece, numbers);
        // Functions written further right apply to a point first.
        accumulated = function(name, numbers) * accumulated;
        pos = close + 1;
    }
    return accumulated;
}

} // namespace kestrova
