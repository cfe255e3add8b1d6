#include "io/svg/SVGWriter.h"

#include "io/Export.h"
#include "model/PathGeometry.h"
#include "model/SVGPath.h"
#include "model/Stroke.h"
#include "pathops/Geometry.h"
#include "pathops/PathOps.h"
#include "platform/AtomicFile.h"
#include "platform/Numbers.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace kestrova::Export {

namespace {

const QString svgNamespace = QStringLiteral("http://www.w3.org/2000/svg");

// Paint that replaces an item's own, drawn at `opacity` instead of the
// item's: the white die shapes of the print layer, the magenta die lines of
// the cut layer and the fill under a print art's outlined stroke.
struct Paint {
    std::optional<RGBA> fill;
    std::optional<RGBA> stroke;
    double width = 0;
    double opacity = 1;
};

QString n(double value) {
    return formatFixed(value, 4);
}

// The view box's size and the physical size, as written. The view box
// keeps n()'s four decimals (a side too small for them, a line's zero height
// included, gets 0.0001 so that the box stays a box); the physical size gets
// as many decimals as reading it back needs: a reader scales the whole
// drawing by the smaller of the two width and height ratios, so a rounded
// width is multiplied over a long height. Both sides read back within
// 0.001 pt, each physical side is within 0.001 pt of the page's, and
// neither is 0.
struct DocumentSize {
    QString viewWidth, viewHeight, width, height;
};

DocumentSize documentSize(double w, double h, double perUnit) {
    const auto viewSide = [](double side) {
        const QString text = n(side);
        return text.toDouble() > 0 ? text : QStringLiteral("0.0001");
    };
    DocumentSize size{viewSide(w), viewSide(h), {}, {}};
    const double vw = size.viewWidth.toDouble(), vh = size.viewHeight.toDouble();
    for (int decimals = 4; decimals <= 17; ++decimals) {
        size.width = formatFixed(vw / perUnit, decimals);
        size.height = formatFixed(vh / perUnit, decimals);
        const double pw = size.width.toDouble() * perUnit, ph = size.height.toDouble() * perUnit;
        const double scale = std::min(pw / vw, ph / vh);
        if (pw > 0 && ph > 0 && std::abs(vw * scale - w) <= 0.001 &&
            std::abs(vh * scale - h) <= 0.001 && std::abs(pw - w) <= 0.001 &&
            std::abs(ph - h) <= 0.001)
            break;
    }
    return size;
}

bool allFinite(const QList<SubPath>& subs) {
    for (const SubPath& sub : subs)
        for (const PathNode& node : sub.nodes)
            if (!node.p.isFinite() || !node.i.isFinite() || !node.o.isFinite()) return false;
    return true;
}

class Writer {
public:
    explicit Writer(Point origin)
        : toDocument_(AffineTransform::translation(-origin.x, -origin.y)) {}

    // A line holding a tag without attributes, such as "<g id=\"Cut\">".
    void line(int indent, QLatin1String text) {
        indentBy(indent);
        out += text;
        out += u'\n';
    }

    void write(const Item& item, int indent, bool skipDies, const std::optional<Paint>& paint) {
        if (item.hidden || item.kind.isImage() || (skipDies && isDie(item))) return;
        if (const QList<Item>* children = item.kind.asGroup()) {
            start(indent, QLatin1String("<g"));
            attribute(QLatin1String("id"), ident(item.name));
            if (!paint && item.opacity < 1) attribute(QLatin1String("opacity"), n(item.opacity));
            end(QLatin1String(">"));
            for (const Item& child : *children)
                write(child, indent + 2, skipDies, paint);
            line(indent, QLatin1String("</g>"));
            return;
        }
        const QList<SubPath> subs = placed(Geometry::shared().worldSubPaths(item, true));
        if (subs.isEmpty() || !allFinite(subs)) return;

        if (!paint && skipDies && item.stroke && item.strokeWidth > 0) {
            // Print art: the stroke becomes a filled shape so that printing
            // and cutting software cannot change its width or join.
            // Both at the item's opacity, as they are drawn.
            if (item.fill)
                write(item, indent, false, Paint{item.fill, std::nullopt, 0, item.opacity});
            const QList<SubPath> outline = placed(PathOps::outlineStroke(item));
            if (outline.isEmpty() || !allFinite(outline)) return;
            start(indent, QLatin1String("<path"));
            attribute(QLatin1String("id"), ident(item.name + QStringLiteral(" stroke")));
            attribute(QLatin1String("d"), SVGPath::write(outline, 3));
            attribute(QLatin1String("fill"), item.stroke->hex());
            opacityAttribute(QLatin1String("fill-opacity"), item.stroke->a * item.opacity);
            attribute(QLatin1String("fill-rule"), QLatin1String("evenodd"));
            end(QLatin1String("/>"));
            return;
        }

        // The opacity goes into each paint's own: the fill and the stroke
        // are drawn one over the other, each at the item's opacity, so the
        // fill shows through a translucent stroke's inner half, which an
        // element's opacity (one layer for both) would hide.
        const std::optional<RGBA> fill = paint ? paint->fill : item.fill;
        const double opacity = paint ? paint->opacity : item.opacity;
        start(indent, QLatin1String("<path"));
        attribute(QLatin1String("id"), ident(item.name));
        attribute(QLatin1String("d"), SVGPath::write(subs, 3));
        if (fill)
            attribute(QLatin1String("fill"), fill->hex());
        else
            attribute(QLatin1String("fill"), QLatin1String("none"));
        if (fill) opacityAttribute(QLatin1String("fill-opacity"), fill->a * opacity);
        if (item.evenOdd) attribute(QLatin1String("fill-rule"), QLatin1String("evenodd"));
        if (paint) {
            if (paint->stroke) {
                attribute(QLatin1String("stroke"), paint->stroke->hex());
                opacityAttribute(QLatin1String("stroke-opacity"), paint->stroke->a * opacity);
                attribute(QLatin1String("stroke-width"), n(paint->width));
                attribute(QLatin1String("stroke-miterlimit"), n(strokeMiterLimit));
            }
        } else if (item.stroke && item.strokeWidth > 0) {
            attribute(QLatin1String("stroke"), item.stroke->hex());
            opacityAttribute(QLatin1String("stroke-opacity"), item.stroke->a * opacity);
            attribute(QLatin1String("stroke-width"),
                      n(item.strokeWidth * strokeScale(item.transform)));
            // Readers default to a limit of 4, which bevels corners that
            // are drawn sharp.
            attribute(QLatin1String("stroke-miterlimit"), n(strokeMiterLimit));
        }
        end(QLatin1String("/>"));
    }

    // The document text: the caller writes the header first, every element
    // is appended in place.
    QString out;

private:
    void indentBy(int indent) {
        for (int i = 0; i < indent; ++i)
            out += u' ';
    }
    void start(int indent, QLatin1String tag) {
        indentBy(indent);
        out += tag;
    }
    template <typename Text> void attribute(QLatin1String name, const Text& value) {
        out += u' ';
        out += name;
        out += QLatin1String("=\"");
        out += value;
        out += u'"';
    }
    // An opacity attribute, written only below 1.
    void opacityAttribute(QLatin1String name, double alpha) {
        if (alpha < 1) attribute(name, n(std::max(alpha, 0.0)));
    }
    void end(QLatin1String close) {
        out += close;
        out += u'\n';
    }

    QList<SubPath> placed(const QList<SubPath>& world) const {
        return applying(world, toDocument_);
    }

    // A unique element id from an item name: letters, marks and digits kept,
    // anything else "_", "layer_" before an empty or numeric start, then
    // "_2", "_3"… until the id is free in this document.
    QString ident(const QString& name) {
        QString base;
        bool numericStart = false;
        for (uint scalar : name.toUcs4()) {
            const char32_t u = scalar;
            const bool keep = QChar::isLetter(u) || QChar::isMark(u) || QChar::isNumber(u);
            if (base.isEmpty()) numericStart = keep && QChar::isNumber(u);
            if (keep)
                base.append(QString::fromUcs4(&u, 1));
            else
                base.append(u'_');
        }
        if (base.isEmpty() || numericStart) base.prepend(QStringLiteral("layer_"));
        QString id = base;
        for (int counter = 2; used_.contains(id); ++counter)
            id = base + u'_' + QString::number(counter);
        used_.insert(id);
        return id;
    }

    AffineTransform toDocument_;
    QSet<QString> used_;
};

} // namespace

QString svg(const QList<Item>& items, Unit unit, std::optional<Rect> frame) {
    const QList<Item> visible = visibleItems(items);
    Rect box = frame ? *frame : paintBounds(visible);
    if (!box.isFinite()) box = Rect::null();
    if (box.isNull())
        return QStringLiteral("<svg xmlns=\"") + svgNamespace + QStringLiteral("\"/>");
    box = box.standardized();

    if (unit == Unit::pt) unit = Unit::inch;
    const double perUnit = pointsPerUnit(unit);
    const QString suffix = unit == Unit::mm ? QStringLiteral("mm") : QStringLiteral("in");

    QList<Item> dies, art;
    for (const Item& item : visible) {
        findDies(item, dies);
        findArt(item, art);
    }
    bool printAndCut = false;
    if (!dies.isEmpty()) {
        QList<Rect> dieBounds;
        for (const Item& die : dies)
            dieBounds.append(Geometry::shared().worldBounds(die));
        for (const Item& leaf : art) {
            const Rect r = Geometry::shared().worldBounds(leaf);
            for (const Rect& d : dieBounds)
                printAndCut = printAndCut || r.intersects(d);
            if (printAndCut) break;
        }
    }

    Writer writer(box.origin);
    writer.out.reserve(4096);
    writer.out += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"");
    writer.out += svgNamespace;
    const DocumentSize size = documentSize(box.width(), box.height(), perUnit);
    writer.out += QLatin1String("\" width=\"") + size.width + suffix +
                  QLatin1String("\" height=\"") + size.height + suffix +
                  QLatin1String("\" viewBox=\"0 0 ") + size.viewWidth + u' ' + size.viewHeight +
                  QLatin1String("\">\n");
    if (printAndCut) {
        writer.line(2, QLatin1String("<g id=\"Print\">"));
        for (const Item& die : dies)
            writer.write(die, 4, false, Paint{RGBA{1, 1, 1, 1}, std::nullopt, 0});
        for (const Item& item : visible)
            writer.write(item, 4, true, std::nullopt);
        writer.line(2, QLatin1String("</g>"));
        writer.line(2, QLatin1String("<g id=\"Cut\">"));
        for (const Item& die : dies)
            writer.write(die, 4, false, Paint{std::nullopt, cutColor, 1});
        writer.line(2, QLatin1String("</g>"));
    } else {
        for (const Item& item : visible)
            writer.write(item, 2, false, std::nullopt);
    }
    writer.out += QLatin1String("</svg>\n");
    return writer.out;
}

bool writeSVG(const QString& path, const QList<Item>& items, Unit unit, std::optional<Rect> frame,
              QString& why) {
    return writeAtomically(path, svg(items, unit, frame).toUtf8(), why);
}

} // namespace kestrova::Export
