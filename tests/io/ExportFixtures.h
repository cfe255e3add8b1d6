#pragma once
// Items for the export tests: shapes, groups and die lines, the sticker of
// a bar with its die line, and helpers to read back written PNG files and
// SVG text.

#include "pathops/ArtFixtures.h"
#include "pathops/DieLine.h"
#include "pathops/Geometry.h"

#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kestrova::exportfixtures {

using namespace artfixtures;

inline Item named(Item item, const QString& name) {
    item.name = name;
    return item;
}

inline Item group(QList<Item> children, const QString& name = {}) {
    Item item;
    item.name = name;
    item.kind = Kind::group(std::move(children));
    item.strokeWidth = 1;
    return item;
}

inline Item rect(double x, double y, double w, double h, RGBA fill = grey) {
    Item item = shape(Kind::rect(w, h), AffineTransform::translation(x, y));
    item.fill = fill;
    return item;
}

// The item the die-line command makes around the art: white fill, 0.5 pt
// magenta line, even-odd, named "Die line".
inline Item dieLineAround(const QList<Item>& art, double distance = 9, double smooth = 2) {
    Item item;
    item.name = QStringLiteral("Die line");
    item.kind = Kind::path(PathOps::dieLine(art, distance, smooth, false));
    item.fill = RGBA{1, 1, 1, 1};
    item.stroke = RGBA{0.93, 0, 0.55, 1};
    item.strokeWidth = 0.5;
    item.evenOdd = true;
    return item;
}

// Art whose outermost ink is a stroke, and the size of the area it covers
// as drawn: a 20-point square scaled 3× with a 3-point stroke (9 points
// after the scale), an 80-point circle with an 8-point stroke, and a
// wedge whose 20° corner points left, stroked 4 points wide: its mitre
// point lies 2 / sin 10° left of the corner, the far side's corners are
// mitred onto the far side's outer edge.
struct StrokedArt {
    const char* what;
    Item item;
    double width, height;
};
inline QList<StrokedArt> strokedArt() {
    Item scaled = shape(Kind::rect(20, 20),
                        AffineTransform::scale(3, 3) * AffineTransform::translation(10, 10));
    scaled.stroke = RGBA{0, 0, 1, 1};
    scaled.strokeWidth = 3;
    Item circle = shape(Kind::ellipse(80, 80), AffineTransform::translation(10, 10));
    circle.stroke = RGBA{0, 0, 1, 1};
    circle.strokeWidth = 8;
    const double half = 10 * std::numbers::pi / 180;
    const double reach = 60 * std::cos(half);
    SubPath sub;
    sub.closed = true;
    sub.nodes = {PathNode::corner({0, 0}), PathNode::corner({reach, -60 * std::sin(half)}),
                 PathNode::corner({reach, 60 * std::sin(half)})};
    Item wedge = shape(Kind::path({sub}));
    wedge.fill.reset();
    wedge.stroke = RGBA{0, 0, 0, 1};
    wedge.strokeWidth = 4;
    const double tip = 2 / std::sin(half);
    const double corner = (2 + std::sin(half) * (reach + 2)) / std::cos(half);
    return {{"scaled stroke", scaled, 69, 69},
            {"circle", circle, 88, 88},
            {"mitre point", wedge, tip + reach + 2, 2 * corner}};
}

// The sticker art: a 100 × 50 bar far from the origin.
inline Item stickerArt() {
    return pathItem("M0 0 H100 V50 H0 Z", AffineTransform::translation(3000, 0));
}

// A solid picture item of w × h points.
inline Item solidPicture(QColor colour, double w, double h, AffineTransform t = {}) {
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(colour);
    return picture(image, w, h, t);
}

// The horizontal and vertical density of a PNG's pHYs chunk in pixels per
// metre, read from the bytes themselves; none without such a chunk.
struct Density {
    std::uint32_t x = 0, y = 0;
    int unit = 0;
};
inline std::optional<Density> pngDensity(const QByteArray& png) {
    auto be32 = [&](qsizetype at) {
        return std::uint32_t(std::uint8_t(png[at])) << 24 |
               std::uint32_t(std::uint8_t(png[at + 1])) << 16 |
               std::uint32_t(std::uint8_t(png[at + 2])) << 8 |
               std::uint32_t(std::uint8_t(png[at + 3]));
    };
    qsizetype at = 8; // signature
    while (at + 12 <= png.size()) {
        const std::uint32_t length = be32(at);
        const QByteArray type = png.mid(at + 4, 4);
        if (type == "pHYs" && length == 9 && at + 17 <= png.size())
            return Density{be32(at + 8), be32(at + 12), int(std::uint8_t(png[at + 16]))};
        if (type == "IDAT") return std::nullopt; // pHYs must come before the data
        at += 12 + qsizetype(length);
    }
    return std::nullopt;
}

// The value of attribute `name` of the root svg element.
inline QString rootAttribute(const QString& svg, const QString& name) {
    const QRegularExpression root(QStringLiteral("<svg [^>]*>"));
    const QString tag = root.match(svg).captured();
    const QRegularExpression attribute(QStringLiteral(" %1=\"([^\"]*)\"").arg(name));
    return attribute.match(tag).captured(1);
}

// The element lines of the SVG text, without their indentation.
inline QStringList elements(const QString& svg) {
    QStringList out;
    for (const QString& line : svg.split(u'\n', Qt::SkipEmptyParts))
        out.append(line.trimmed());
    return out;
}

} // namespace kestrova::exportfixtures
