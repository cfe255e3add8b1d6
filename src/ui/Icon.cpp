/*
 * Turns an icon value into a tinted square image at the resolution it is painted at. One table,
 * indexed by the enum value, gives the raw name and the glyph name. A request for an image goes
 * through a process-wide cache and yields an object that renders a bitmap when painted, and again
 * when the tint or resolution differs. The shape is either a parsed glyph outline, cached by glyph
 * name, or two circles drawn in code, both in a 24-unit grid.
 */
#include "ui/Icon.h"

#include "model/PathGeometry.h"
#include "model/SVGPath.h"
#include "platform/Numbers.h"
#include "ui/MaterialIcons.h"

#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrova {

namespace {

// Rows stand in the order of Icon::Case, because lookups index the table with the enum value. A
// missing row would still compile, leaving null pointers at the end.
struct CaseInfo {
    const char* raw;
    const char* glyph; // empty for the boolean glyphs
};

// clang-format off
constexpr std::array<CaseInfo, Icon::caseCount> cases = {{
    {"move", "arrow_selector_tool"}, {"pen", "stylus_fountain_pen"}, {"rect", "square"},
    {"ellipse", "circle"}, {"line", "pen_size_2"}, {"text", "title"}, {"hand", "pan_tool"},
    {"union", ""}, {"subtract", ""}, {"intersect", ""}, {"exclude", ""},
    {"alignLeft", "align_horizontal_left"}, {"alignCenterH", "align_horizontal_center"},
    {"alignRight", "align_horizontal_right"}, {"alignTop", "align_vertical_top"},
    {"alignCenterV", "align_vertical_center"}, {"alignBottom", "align_vertical_bottom"},
    {"eye", "visibility"}, {"eyeOff", "visibility_off"}, {"lock", "lock"}, {"unlock", "lock_open"},
    {"layerRect", "square"}, {"layerEllipse", "circle"}, {"layerPath", "shape_line"},
    {"layerText", "title"}, {"layerImage", "image"}, {"layerGroup", "select"},
    {"flipH", "flip"}, {"flipV", "flip"}, {"plus", "add"}, {"minus", "remove"},
    {"textLeft", "format_align_left"}, {"textCenter", "format_align_center"},
    {"textRight", "format_align_right"}, {"chevron", "expand_more"}, {"rotate", "rotate_right"},
    {"grid", "grid_4x4"}, {"snap", "point_scan"}, {"cornerRadius", "rounded_corner"},
    {"board", "tag"}, {"swap", "swap_horiz"}, {"trash", "delete"}, {"eyedropper", "colorize"},
    {"link", "link"},
}};
// clang-format on

QHash<QString, std::shared_ptr<const IconImage>>& imageCache() {
    static QHash<QString, std::shared_ptr<const IconImage>> cache;
    return cache;
}

QHash<QString, QPainterPath>& parsedGlyphs() {
    static QHash<QString, QPainterPath> parsed;
    return parsed;
}

int parseCount = 0;

// The two circles of the boolean glyphs, diameter 14, in the 24-unit grid.
const QRectF circleA(1.5, 5, 14, 14);
// One radius to the right of circleA: the pair spans x 1.5 to 22.5, centred on 12, and overlaps
// from 8.5 to 15.5.
const QRectF circleB(8.5, 5, 14, 14);

QPainterPath ellipse(const QRectF& r, Qt::FillRule rule = Qt::WindingFill) {
    QPainterPath p;
    p.setFillRule(rule);
    p.addEllipse(r);
    return p;
}

void drawBoolean(QPainter& p, Icon::Case c) {
    QPen pen(Qt::black, 2);
    // The 2-unit stroke is centred on its path, so an inset of 1 puts its outer edge on the full
    // circle.
    const QRectF innerA = circleA.adjusted(1, 1, -1, -1);
    const QRectF innerB = circleB.adjusted(1, 1, -1, -1);
    switch (c) {
    case Icon::union_:
    case Icon::exclude: {
        // Both ellipses run in the same direction, so winding fills their joint area, while
        // odd-even leaves the doubly covered overlap empty.
        QPainterPath both(ellipse(circleA, c == Icon::union_ ? Qt::WindingFill : Qt::OddEvenFill));
        both.addEllipse(circleB);
        p.fillPath(both, Qt::black);
        break;
    }
    case Icon::intersect: {
        QPainterPath outlines = ellipse(innerA);
        outlines.addEllipse(innerB);
        p.strokePath(outlines, pen);
        p.save();
        p.setClipPath(ellipse(circleA));
        p.fillPath(ellipse(circleB), Qt::black);
        p.restore();
        break;
    }
    case Icon::subtract: {
        p.save();
        QPainterPath outsideB;
        // Circle B lies inside the grid square, so odd-even counts it twice and the clip becomes
        // everything outside B.
        outsideB.setFillRule(Qt::OddEvenFill);
        outsideB.addRect(0, 0, 24, 24);
        outsideB.addEllipse(circleB);
        p.setClipPath(outsideB);
        p.fillPath(ellipse(circleA), Qt::black);
        p.restore();
        // Stroked after the restore, since the clip would cut away this outline, which lies inside
        // B.
        p.strokePath(ellipse(innerB), pen);
        break;
    }
    default:
        break;
    }
}

} // namespace

QString Icon::rawValue() const {
    return QString::fromLatin1(cases[case_].raw);
}

std::optional<Icon> Icon::fromRawValue(const QString& raw) {
    for (int i = 0; i < caseCount; ++i)
        if (raw == QLatin1String(cases[i].raw)) return Icon(Case(i));
    return std::nullopt;
}

namespace {
template <std::size_t... I> std::array<Icon, sizeof...(I)> makeAllCases(std::index_sequence<I...>) {
    return {Icon(Icon::Case(I))...};
}
} // namespace

const std::array<Icon, Icon::caseCount>& Icon::allCases() {
    static const auto all = makeAllCases(std::make_index_sequence<caseCount>());
    return all;
}

QString Icon::glyphName() const {
    return QString::fromLatin1(cases[case_].glyph);
}

bool Icon::isBoolean() const {
    return case_ == union_ || case_ == subtract || case_ == intersect || case_ == exclude;
}

QString Icon::cacheKey(double size) const {
    QString number = QString::fromStdString(formatShortest(size));
    // Only a plain whole number gains a fraction; text with a point, an exponent or the n of nan
    // and inf stays as it is.
    if (!number.contains(u'.') && !number.contains(u'e') && !number.contains(u'n'))
        number += QStringLiteral(".0");
    return rawValue() + u'@' + number;
}

// Callers share one object per icon and size, and with it the last render paint() keeps: two
// alternating tints would render it anew each time.
std::shared_ptr<const IconImage> Icon::image(double size) const {
    const QString key = cacheKey(size);
    auto& cache = imageCache();
    auto found = cache.constFind(key);
    if (found != cache.constEnd()) return found.value();
    auto made = std::make_shared<const IconImage>(*this, size);
    cache.insert(key, made);
    return made;
}

QStringList Icon::cacheKeys() {
    QStringList keys = imageCache().keys();
    keys.sort();
    return keys;
}

int Icon::glyphParseCount() {
    return parseCount;
}

QPainterPath Icon::glyphPath(const QString& glyphName) {
    auto& parsed = parsedGlyphs();
    auto found = parsed.constFind(glyphName);
    if (found != parsed.constEnd()) return found.value();

    // A name missing from the table draws nothing and is looked up again at
    // the next drawing.
    const MaterialIcons::Glyph* glyph = MaterialIcons::find(glyphName.toStdString());
    if (!glyph) return {};
    ++parseCount;
    const MaterialIcons::ViewBox& box = glyph->viewBox;
    // QTransform applies the last call first: a point is moved by the box's origin, then scaled.
    // With a box at (0, -960) sized 960 by 960, the point (480, -480) goes to (480, 480) and then
    // to (12, 12).
    QTransform toGrid;
    toGrid.scale(24 / box.width, 24 / box.height);
    toGrid.translate(-box.x, -box.y);
    QPainterPath outline = toPath(SVGPath::parse(glyph->pathData)).toQPainterPath();
    outline = toGrid.map(outline);
    outline.setFillRule(Qt::WindingFill);
    parsed.insert(glyphName, outline);
    return outline;
}

size_t qHash(Icon icon, size_t seed) {
    return ::qHash(int(icon.value()), seed);
}

void IconImage::drawTemplate(QPainter& p) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size_ / 24, size_ / 24);
    if (icon_.value() == Icon::flipV) {
        // A quarter turn about the grid's centre: the flipH glyph, turned.
        p.translate(12, 12);
        p.rotate(90);
        p.translate(-12, -12);
    }
    if (icon_.isBoolean())
        drawBoolean(p, icon_.value());
    else
        p.fillPath(Icon::glyphPath(icon_.glyphName()), Qt::black);
    p.restore();
}

QImage IconImage::render(const QColor& tint, double devicePixelRatio) const {
    const double ratio =
        devicePixelRatio > 0 && std::isfinite(devicePixelRatio) ? devicePixelRatio : 1;
    // Rounded up to whole pixels: size 14 at ratio 1.25 is 17.5, so 18 pixels. The scale below
    // then stretches the shape over all 18.
    const int side = std::clamp(int(std::ceil(size_ * ratio)), 1, 4096);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    // A zero or negative size ends here with one transparent pixel, before the division by size_.
    if (!(size_ > 0)) return image;
    QPainter p(&image);
    // The logical image is size × size after the pixel ratio.
    p.scale(side / ratio / size_, side / ratio / size_);
    drawTemplate(p);
    // The template's coverage in the tint.
    p.resetTransform();
    // SourceIn weights the tint by the alpha already drawn, so the black goes and the soft edges
    // stay.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(0, 0, side, side), tint);
    return image;
}

void IconImage::paint(QPainter& painter, const QRectF& target, const QColor& tint) const {
    if (target.isEmpty() || !(size_ > 0)) return;
    const double deviceRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QTransform& t = painter.worldTransform();
    // The lengths of the transformed unit axes, which rotation does not change; the larger one
    // sets the resolution. A 14-point icon in a 14-wide target at device ratio 2 and zoom 1.5
    // gives ratio 3, thus 42 pixels.
    const double scale = std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
    const double ratio = deviceRatio * scale * target.width() / size_;
    if (drawn_.isNull() || drawnTint_ != tint || drawnRatio_ != ratio) {
        drawn_ = render(tint, ratio);
        drawnTint_ = tint;
        drawnRatio_ = ratio;
    }
    painter.drawImage(target, drawn_);
}

} // namespace kestrova
