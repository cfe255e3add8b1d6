// The SVG reader: the XML driver, element handling, the root viewport,
// shapes and groups.

#include "io/svg/SVGImport.h"
#include "io/svg/SVGValues.h"

#include "document/EditChecks.h"
#include "model/PathGeometry.h"
#include "model/SVGPath.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace kestrova {

namespace {

// "svg:Rect" → "rect".
QString localName(QStringView qualified) {
    // Without a colon lastIndexOf gives -1, so mid(0) keeps the whole name. Lower-casing lets the
    // comparisons in this reader use one spelling, as "linearGradient" matches "lineargradient".
    const qsizetype colon = qualified.lastIndexOf(u':');
    return qualified.mid(colon + 1).toString().toLower();
}

// Expects a name from localName(), since the entries are lower case. A match drops the element
// with everything inside it: startElement counts it in skipDepth_.
bool isSkipped(const QString& name) {
    static const QString names[] = {"defs", "clippath", "mask", "symbol", "marker", "pattern",
                                    "lineargradient", "radialgradient", "metadata", "title", "desc",
                                    // The frame a flowed text fills (and the area it keeps out of).
                                    "flowregion", "flowregionexclude"};
    for (const QString& n : names)
        if (name == n) return true;
    return false;
}

// Tests the three points of each node; an empty list passes.
bool allFinite(const QList<SubPath>& subs) {
    for (const SubPath& s : subs)
        for (const PathNode& n : s.nodes)
            if (!n.p.isFinite() || !n.i.isFinite() || !n.o.isFinite()) return false;
    return true;
}

// Internal DTD entities are expanded by the XML parser. They are accepted
// only while every reference to them together cannot expand beyond a fixed
// budget: each replacement text is short and holds no further reference, so
// no nesting can multiply it.
bool entitiesAreBounded(const QXmlStreamEntityDeclarations& declarations, const QByteArray& bytes,
                        qint64 from, QString& why) {
    // Every reference is charged at the length of the longest declared value, so the estimate can
    // exceed the real expansion but not fall below it.
    qsizetype longest = 0;
    for (const QXmlStreamEntityDeclaration& d : declarations) {
        if (d.value().size() > SVGImport::maxEntityValue || d.value().contains(u'&') ||
            d.value().contains(u'%')) {
            why = QStringLiteral("it declares an entity longer than %1 characters")
                      .arg(SVGImport::maxEntityValue);
            return false;
        }
        longest = std::max(longest, d.value().size());
    }
    // Counts every ampersand after the DTD, "&amp;" included, as no cheap test tells declared
    // entities from built-in ones.
    const qsizetype references = bytes.mid(from).count('&');
    // Dividing the budget avoids a product that could overflow, and the first test keeps a zero
    // length out of the division. With a longest value of 100 characters, 16777216 / 100 allows
    // 167772 references.
    if (longest > 0 && references > SVGImport::maxEntityExpansion / longest) {
        why = QStringLiteral("its entities would expand to more than %1 MB of text")
                  .arg(SVGImport::maxEntityExpansion >> 20);
        return false;
    }
    return true;
}

// The largest number of attributes in one tag, counted on the raw bytes
// before parsing: every "=" outside quotes within a tag. Comments and CDATA
// sections are passed over; the count errs only upwards.
int mostAttributesInATag(const QByteArray& bytes) {
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    int most = 0;
    // An unclosed comment or CDATA section yields `end`, which stops the outer loop.
    auto skipPast = [&](const char* from, std::string_view marker) {
        const auto at = std::string_view(from, std::size_t(end - from)).find(marker);
        return at == std::string_view::npos ? end : from + at + marker.size();
    };
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', std::size_t(end - p)));
        if (!p) break;
        const std::string_view rest(p, std::size_t(end - p));
        // Passed over whole, because a "<" or "=" in such text belongs to no tag.
        if (rest.starts_with("<!--")) {
            p = skipPast(p + 4, "-->");
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
            continue;
        }
        int count = 0;
        char quote = 0;
        // Quoted text hides "=" and ">", so `<a b="1=2" c='>'>` counts 2. A "<" outside quotes
        // ends the tag without being consumed, and the outer loop then starts afresh on it.
        for (++p; p < end; ++p) {
            const char c = *p;
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                ++count;
            } else if (c == '>' || c == '<') {
                break;
            }
        }
        most = std::max(most, count);
    }
    return most;
}

} // namespace

// The reader lives for this call only, so its error text and counts are lost; a caller that needs
// them uses run() on its own instance.
QList<Item> SVGImport::read(const QByteArray& bytes) {
    SVGImport reader;
    reader.run(bytes);
    return reader.items();
}

// Returns false so that run() can hand the result straight on. Unlike malformed XML, which sets
// only error_, this also sets refused_.
bool SVGImport::refuse(const QString& why) {
    error_ = why;
    refused_ = true;
    // Nothing of a refused document is kept: what came before the point of
    // refusal is no faithful part of it.
    items_.clear();
    return false;
}

// Pulls tokens from the XML parser and passes them to the callbacks in document order. The size
// and attribute checks come first, on the raw bytes, because once a start tag is reported the
// parser has already spent its time on it.
bool SVGImport::run(const QByteArray& bytes) {
    if (bytes.size() > maxInputBytes)
        return refuse(QStringLiteral("it is larger than %1 MB").arg(maxInputBytes >> 20));
    if (mostAttributesInATag(bytes) > maxAttributes)
        return refuse(
            QStringLiteral("it has an element with more than %1 attributes").arg(maxAttributes));
    QXmlStreamReader xml(bytes);
    // Prefixes need no declaration this way, so a file with an undeclared one still reads;
    // localName() strips the prefix later.
    xml.setNamespaceProcessing(false);
    // Matches the length entitiesAreBounded() accepts for one value, so an entity that passes that
    // check also fits the parser's own limit.
    xml.setEntityExpansionLimit(int(maxEntityValue));
    int depth = 0;
    Attributes attributes;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD: {
            QString why;
            if (!xml.entityDeclarations().isEmpty() &&
                !entitiesAreBounded(xml.entityDeclarations(), bytes, xml.characterOffset(), why))
                return refuse(why);
            break;
        }
        case QXmlStreamReader::StartElement: {
            // Counts every open element, also skipped ones and those inside text, so the 513th
            // level is refused.
            if (++depth > maxDepth)
                return refuse(QStringLiteral("it nests elements more than %1 deep").arg(maxDepth));
            // The vector is reused from tag to tag to keep its storage. An Element points into it
            // and so is good only during the startElement call.
            attributes.clear();
            const QXmlStreamAttributes a = xml.attributes();
            attributes.reserve(std::size_t(a.size()));
            for (const QXmlStreamAttribute& at : a)
                attributes.emplace_back(at.qualifiedName().toString(), at.value().toString());
            startElement(xml.qualifiedName(), attributes);
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            endElement(xml.qualifiedName());
            break;
        case QXmlStreamReader::Characters:
            if (xml.isCDATA())
                cdata(xml.text().toUtf8());
            else
                characters(xml.text());
            break;
        default:
            break;
        }
    }
    // Elements still open here get no endElement call: finished shapes stay in items_, but those
    // of an unclosed `g` stay ungrouped and an unfinished text yields nothing.
    if (xml.hasError()) {
        error_ = xml.errorString();
        return false;
    }
    return true;
}

// ---- Parser callbacks

void SVGImport::startElement(QStringView qualifiedName, const Attributes& attributes) {
    const QString name = localName(qualifiedName);
    // Tested before the skip check, so a style sheet inside `defs` is still read. It returns
    // without pushing an entry, and endElement returns as early for the same name, which keeps
    // stack_ and skipDepth_ balanced.
    if (name == u"style") {
        inStyle_ = true;
        styleText_.clear();
        return;
    }
    // Once skipping has begun every start tag adds one and every end tag takes one off, so the
    // count returns to 0 exactly at the end of the outermost skipped element.
    if (skipDepth_ > 0 || isSkipped(name)) {
        ++skipDepth_;
        return;
    }
    const Element e = element(attributes);
    if (text_) {
        textStartTag(name, e);
        return;
    }
    // The entry keeps the parent's transform and style and must be pushed before the next lines
    // change them; endElement puts them back. The item count marks where this element's own items
    // begin.
    stack_.push_back({transform_, style_, items_.size(), std::nullopt});
    applyPresentation(e);
    // The left factor applies first: a point goes through the element's own transform, then
    // through those of its ancestors.
    if (const QString* t = e.attribute(u"transform")) transform_ = transform(*t) * transform_;

    // Only the first `svg` sets up the viewport; a nested one acts as a plain container.
    if (name == u"svg" && !rootSeen_) {
        rootSeen_ = true;
        rootViewport(e);
    } else if (name == u"text") {
        beginText(e);
    } else if (name == u"path" || name == u"rect" || name == u"circle" || name == u"ellipse" ||
               name == u"line" || name == u"polyline" || name == u"polygon") {
        makeShape(name, e);
    } else if (name == u"g") {
        if (const QString* id = e.attribute(u"id")) stack_.back().groupName = *id;
    }
}

void SVGImport::endElement(QStringView qualifiedName) {
    const QString name = localName(qualifiedName);
    if (name == u"style") {
        inStyle_ = false;
        // Rules are added when the sheet ends and looked up when an element starts, so a sheet
        // affects only the elements after it.
        parseCSS(styleText_);
        styleText_.clear();
        return;
    }
    if (skipDepth_ > 0) {
        --skipDepth_;
        return;
    }
    if (text_) {
        if (text_->depth > 0) {
            --text_->depth;
            return;
        }
        // The capture is moved out and text_ cleared before the text is finished. This runs before
        // the pop below, while the text element's entry is still on the stack; that entry is then
        // removed like any other.
        const TextCapture capture = std::move(*text_);
        text_.reset();
        finishText(capture);
    }
    if (stack_.empty()) return;
    const Entry entry = std::move(stack_.back());
    stack_.pop_back();
    transform_ = entry.transform;
    style_ = entry.style;
    // Runs after the parent's state is restored, and works from the popped entry alone.
    if (name == u"g") endGroup(entry);
}

void SVGImport::characters(QStringView text) {
    if (inStyle_) {
        styleText_ += text;
    } else if (text_) {
        // Line feeds in the source are white space like any other; lines
        // come from positioned tspans only.
        const qsizetype from = text_->string.size();
        // May be zero or less once the text is full, hence the max() before first().
        const qsizetype room = maxTextCharacters - from;
        if (text.size() > room) {
            textShortened_ = true;
            text = text.first(std::max<qsizetype>(room, 0));
            // Never half a surrogate pair.
            if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
        }
        text_->string += text;
        // Starts at the newly added characters, so the total cost stays linear however many pieces
        // the parser delivers.
        for (qsizetype k = from; k < text_->string.size(); ++k) {
            QChar& c = text_->string[k];
            if (c == u'\n') c = u' ';
            if (c != u' ' && c != u'\t') text_->hasContent = true;
        }
    }
}

// Only style sheets take CDATA. Bytes that are not valid UTF-8 add nothing.
void SVGImport::cdata(const QByteArray& bytes) {
    if (!inStyle_) return;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (!decoder.hasError()) styleText_ += text;
}

// ---- Elements

void SVGImport::endGroup(const Entry& entry) {
    // Nested groups have already been folded into one item each, so this counts direct results. A
    // `g` with a single result leaves that item as it is.
    const qsizetype produced = items_.size() - entry.itemCount;
    if (produced < 2) return;
    Item group;
    group.name = entry.groupName.value_or(QStringLiteral("Group"));
    group.kind = Kind::group(items_.mid(entry.itemCount));
    group.fill.reset();
    group.stroke.reset();
    group.strokeWidth = 1;
    // The children were copied into the group above, so the tail can go. With 3 items before the
    // element and 5 now, items 3 and 4 become children, the list shrinks to 3 and ends with 4.
    items_.resize(entry.itemCount);
    items_.append(std::move(group));
}

void SVGImport::rootViewport(const Element& e) {
    QList<double> box;
    if (const QString* v = e.attribute(u"viewBox")) {
        QString text = *v;
        text.replace(u',', u' ');
        for (QStringView piece : QStringView(text).split(u' ', Qt::SkipEmptyParts))
            appendSvgNumbers(piece, box);
    }
    // A piece that cannot be read adds nothing, so a damaged viewBox fails the count. The negated
    // comparisons also reject NaN, and the divisions below never see a zero.
    if (box.size() != 4 || !(box[2] > 0) || !(box[3] > 0)) return;
    auto size = [&](QStringView attr) -> std::optional<double> {
        const QString* v = e.attribute(attr);
        return v ? length(*v) : std::nullopt;
    };
    const auto width = size(u"width"), height = size(u"height");
    const double sx = width ? *width / box[2] : 1;
    const double sy = height ? *height / box[3] : 1;
    // The smaller factor keeps proportions and fits both sides. For viewBox "10 20 100 50" at 200
    // by 150 the factors are 2 and 3, so 2 is used: (10, 20) goes to (0, 0) and (60, 45) to (100,
    // 50).
    const double s = std::min(sx, sy);
    transform_ =
        AffineTransform::translation(-box[0], -box[1]) * AffineTransform::scale(s, s) * transform_;
}

// A missing or unreadable attribute counts as 0, so a shape without x or cx sits at the origin of
// that axis.
double SVGImport::num(const Element& e, QStringView name) const {
    const QString* v = e.attribute(name);
    return v ? length(*v).value_or(0) : 0;
}

void SVGImport::makeShape(QStringView name, const Element& e) {
    QList<SubPath> subs;
    auto moved = [](QList<SubPath> s, double dx, double dy) {
        return applying(s, AffineTransform::translation(dx, dy));
    };
    if (name == u"path") {
        const QString* d = e.attribute(u"d");
        subs = d ? SVGPath::parse(*d) : QList<SubPath>();
    } else if (name == u"rect") {
        // ry stands in when rx is missing or unreadable: rx="50%" with ry="4" gives 4.
        std::optional<double> r;
        if (const QString* rx = e.attribute(u"rx")) r = length(*rx);
        if (!r)
            if (const QString* ry = e.attribute(u"ry")) r = length(*ry);
        subs = moved(rectSubPaths(num(e, u"width"), num(e, u"height"), r.value_or(0)), num(e, u"x"),
                     num(e, u"y"));
    } else if (name == u"circle") {
        const double r = num(e, u"r");
        // The outline is built from its size alone and then moved by centre minus radius: cx 50
        // with r 10 moves it by 40.
        subs = moved(ellipseSubPaths(2 * r, 2 * r), num(e, u"cx") - r, num(e, u"cy") - r);
    } else if (name == u"ellipse") {
        const double rx = num(e, u"rx"), ry = num(e, u"ry");
        subs = moved(ellipseSubPaths(2 * rx, 2 * ry), num(e, u"cx") - rx, num(e, u"cy") - ry);
    } else if (name == u"line") {
        SubPath s;
        s.nodes = {PathNode::corner({num(e, u"x1"), num(e, u"y1")}),
                   PathNode::corner({num(e, u"x2"), num(e, u"y2")})};
        subs = {s};
    } else { // polyline, polygon
        const QString* points = e.attribute(u"points");
        // The scanner is given a view into this array, which therefore has to outlive it.
        const QByteArray utf8 = points ? points->toUtf8() : QByteArray();
        Scanner scanner(std::string_view(utf8.constData(), std::size_t(utf8.size())));
        SubPath s;
        s.closed = name == u"polygon";
        // Ends at the first thing that is no number and keeps the points read so far; a last x
        // without a y is dropped.
        while (true) {
            const auto x = scanner.number();
            if (!x) break;
            const auto y = scanner.number();
            if (!y) break;
            s.nodes.append(PathNode::corner({*x, *y}));
        }
        if (s.nodes.size() >= 2) subs = {s};
    }
    if (subs.isEmpty() || style_.hidden) return;

    const AffineTransform& t = transform_;
    // The item is stored in document coordinates and carries no transform of its own, which is why
    // the stroke width has to be scaled separately below.
    QList<SubPath> world = applying(subs, t);
    // A transform or size too large for a double would place the shape
    // nowhere; such a shape is left out rather than stored unusable.
    if (!allFinite(world)) {
        ++itemsLeftOut_;
        return;
    }

    Item item;
    const QString* id = e.attribute(u"id");
    item.name = id ? *id : name.left(1).toString().toUpper() + name.mid(1).toString();
    item.kind = Kind::path(std::move(world));
    item.fill = itemFill();
    item.stroke = itemStroke();
    // The mean length of the two transformed unit axes: exact for rotation and even scaling, a
    // compromise otherwise. A scale of 2 by 4 turns a width of 1 into 3.
    const double scale = (std::hypot(t.a, t.b) + std::hypot(t.c, t.d)) * 0.5;
    item.strokeWidth = style_.strokeWidth * scale;
    if (!std::isfinite(item.strokeWidth)) item.strokeWidth = 0;
    item.evenOdd = style_.evenOdd;
    // The running product in style_ is not clamped on the way down, only here.
    item.opacity = std::clamp(style_.opacity, 0.0, 1.0);
    const bool anyClosed =
        std::any_of(subs.cbegin(), subs.cend(), [](const SubPath& s) { return s.closed; });
    // A plain `line` has the default black fill and no stroke, and would show nothing, having no
    // area. Shapes without a closed subpath and without a stroke therefore trade their fill for a
    // black line.
    if (!anyClosed && !style_.stroke) {
        item.fill.reset();
        item.stroke = RGBA{0, 0, 0, 1};
    }
    // Coordinates, widths and opacities come in as an edit could set them.
    if (EditChecks::bringIntoRange(item, &itemsLeftOut_)) items_.append(std::move(item));
}

} // namespace kestrova
