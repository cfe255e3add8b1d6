// Presentation of the SVG reader: declaration lists, style sheets with class
// rules, the property lookup of an element, colours and lengths.

#include "io/svg/SVGImport.h"
#include "io/svg/SVGValues.h"

#include "model/SVGPath.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kestrova {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}
bool isWhite(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Returns -1 for anything else, which hexColor tests for.
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// "#rgb" or "#rrggbb" in ASCII; other text is left to the model's reader,
// given whole: it removes the one "#" itself, so "##abc" or "# abc" does
// not become a colour by losing two.
std::optional<RGBA> hexColor(QStringView text) {
    QStringView s = text;
    if (s.startsWith(u'#')) s = s.mid(1);
    // Has to precede the loop, as `v` holds six digits at most.
    if (s.size() != 3 && s.size() != 6) return RGBA::fromHex(text.toString());
    int v[6];
    for (qsizetype k = 0; k < s.size(); ++k)
        if ((v[k] = hexValue(s[k])) < 0) return RGBA::fromHex(text.toString());
    auto channel = [&](int k) {
        // A short digit is doubled, which is the same as times 17: "#f80" gives 255, 136 and 0. In
        // the long form two digits make one byte, so "a5" is 10 * 16 + 5 = 165.
        return s.size() == 3 ? (v[k] * 17) / 255.0 : (v[2 * k] * 16 + v[2 * k + 1]) / 255.0;
    };
    return RGBA{channel(0), channel(1), channel(2), 1};
}

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

// Returns a view into the given text, which the caller must keep alive. Text of nothing but white
// space gives an empty view.
QStringView svgTrimmed(QStringView s, bool lineBreaksToo) {
    auto is = [&](QChar c) { return lineBreaksToo ? isWhite(c) : isBlank(c); };
    qsizetype b = 0, e = s.size();
    while (b < e && is(s[b]))
        ++b;
    while (e > b && is(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

// The empty test comes first because front() and back() need a character.
std::optional<double> svgNumber(QStringView s) {
    // Only whole-text numbers: no white space inside or around.
    if (s.isEmpty() || isWhite(s.front()) || isWhite(s.back())) return std::nullopt;
    return parseDouble(s);
}

// Adds all numbers of the piece or none: they are gathered in a local list, so `out` is untouched
// whenever this returns false. A single number takes the short way through svgNumber().
bool appendSvgNumbers(QStringView piece, QList<double>& out) {
    if (auto whole = svgNumber(piece)) {
        out.append(*whole);
        return true;
    }
    // Numbers and the white space between them are plain ASCII; anything
    // else is no number list.
    std::string ascii;
    ascii.reserve(std::size_t(piece.size()));
    for (QChar c : piece) {
        if (c.unicode() > 127 || c.unicode() == 0) return false;
        ascii.push_back(char(c.unicode()));
    }
    Scanner scanner(ascii);
    QList<double> numbers;
    // Each round either reads a number or returns, so the loop cannot stall on text it does not
    // understand.
    for (scanner.skipSeparators(); !scanner.atEnd(); scanner.skipSeparators()) {
        const auto v = scanner.number();
        if (!v) return false;
        numbers.append(*v);
    }
    // A piece of separators alone is no number list either.
    if (numbers.isEmpty()) return false;
    out.append(numbers);
    return true;
}

// Splits at the first colon, so a value may hold further colons. Keys are lower-cased but values
// keep their case: "fill: red; junk; FILL: Blue" leaves one entry, fill with "Blue".
SVGImport::Declarations SVGImport::parseDeclarations(QStringView text) {
    Declarations out;
    for (QStringView piece : text.split(u';')) {
        const qsizetype colon = piece.indexOf(u':');
        if (colon < 0) continue;
        const QString key = svgTrimmed(piece.left(colon), true).toString().toLower();
        out.insert(key, svgTrimmed(piece.mid(colon + 1), true).toString());
    }
    return out;
}

// Cuts the sheet at each "}", so that a plain rule is left as selector list and body around one
// "{". Pieces with no "{" or several are passed over, as is the rest after the last rule.
void SVGImport::parseCSS(QStringView text) {
    for (QStringView block : text.split(u'}')) {
        const QList<QStringView> parts = block.split(u'{');
        if (parts.size() != 2) continue;
        Declarations declarations;
        bool parsed = false;
        for (QStringView selector : parts[0].split(u',')) {
            selector = svgTrimmed(selector, true);
            if (!selector.startsWith(u'.')) continue;
            // The body is parsed at most once, and only if a class selector needs it: ".a, rect,
            // .b { fill: red }" fills rules a and b from one parse and ignores rect.
            if (!parsed) {
                declarations = parseDeclarations(parts[1]);
                parsed = true;
            }
            Declarations& rule = classes_[selector.mid(1).toString()];
            // A new class shares the block's declarations; only merging
            // into an existing rule costs a copy of each value.
            classRuleWork_ += rule.isEmpty() ? 1 : declarations.size();
            // The count is a member and so runs over all sheets of the document. Once it is
            // exceeded, the rest of the sheet is dropped and the rules merged so far stay.
            if (classRuleWork_ > maxClassRuleWork) return;
            if (rule.isEmpty()) {
                rule = declarations;
                continue;
            }
            // Properties of the later block replace those of the same name; others in the rule
            // remain.
            for (auto it = declarations.cbegin(); it != declarations.cend(); ++it)
                rule.insert(it.key(), it.value());
        }
    }
}

// Keys are lower case because color() lowers its text before the lookup; values have no "#", which
// hexColor accepts.
const QHash<QString, QString>& SVGImport::named() {
    static const QHash<QString, QString> table = {
        {"black", "000000"},  {"white", "ffffff"},   {"red", "ff0000"},    {"green", "008000"},
        {"blue", "0000ff"},   {"yellow", "ffff00"},  {"gray", "808080"},   {"grey", "808080"},
        {"orange", "ffa500"}, {"purple", "800080"},  {"pink", "ffc0cb"},   {"brown", "a52a2a"},
        {"cyan", "00ffff"},   {"magenta", "ff00ff"}, {"silver", "c0c0c0"},
    };
    return table;
}

std::optional<RGBA> SVGImport::color(QStringView text) {
    const QString s = svgTrimmed(text, false).toString().toLower();
    if (s.startsWith(u'#')) return hexColor(s);
    // The `color` property is not tracked, so this is black.
    if (s == u"currentcolor") return RGBA{0, 0, 0, 1};
    if (auto it = named().constFind(s); it != named().cend()) return hexColor(*it);
    // The prefix covers "rgba" too; the number of parts, not the name, decides whether there is an
    // alpha.
    if (!s.startsWith(u"rgb")) return std::nullopt;

    const qsizetype open = s.indexOf(u'(');
    // Without "(" the inner text is empty and fails the count of parts below. A missing ")" is
    // tolerated.
    QStringView inner = QStringView(s).mid(open < 0 ? s.size() : open + 1);
    if (const qsizetype close = inner.indexOf(u')'); close >= 0) inner = inner.left(close);
    const QList<QStringView> parts = inner.split(u',');
    if (parts.size() < 3) return std::nullopt;
    // An unreadable component counts as 0: "rgb(50%, 51, x)" gives 0.5, 0.2 and 0.
    auto channel = [](QStringView part) {
        part = svgTrimmed(part, false);
        if (part.endsWith(u'%')) return svgNumber(part.chopped(1)).value_or(0) / 100;
        return svgNumber(part).value_or(0) / 255;
    };
    // Components outside 0…1 are clamped: every colour read stays a valid
    // colour of the drawing ("rgb(300, -5, 0)" is pure red).
    RGBA c{clamp01(channel(parts[0])), clamp01(channel(parts[1])), clamp01(channel(parts[2])), 1};
    if (parts.size() > 3) c.a = clamp01(svgNumber(svgTrimmed(parts[3], false)).value_or(1));
    return c;
}

std::optional<double> SVGImport::length(QStringView text) {
    const QString s = svgTrimmed(text, false).toString().toLower();
    // Factors to points at 72 to the inch, so "25.4mm" is 72. Every suffix must have two
    // characters, because the loop cuts off exactly two.
    static const std::pair<const char16_t*, double> units[] = {
        {u"mm", 72 / 25.4}, {u"cm", 720 / 25.4}, {u"in", 72.0},
        {u"pt", 1.0},       {u"pc", 12.0},       {u"px", 1.0},
    };
    for (const auto& [suffix, factor] : units) {
        if (!s.endsWith(QStringView(suffix))) continue;
        const auto v = svgNumber(svgTrimmed(QStringView(s).chopped(2), false));
        if (!v) return std::nullopt;
        const double points = *v * factor;
        // Checked after the multiplication, since a finite number can still overflow through its
        // factor.
        return std::isfinite(points) ? std::optional<double>(points) : std::nullopt;
    }
    if (s.endsWith(u'%')) return std::nullopt;
    return svgNumber(s);
}

// ---- The element's property lookup

const QString* SVGImport::Element::attribute(QStringView name) const {
    // Names compare exactly, case included. The pointer is good as long as the attribute list is.
    for (const auto& [key, value] : *attributes)
        if (key == name) return &value;
    return nullptr;
}

// The first place that holds the property decides, even if its value turns out to be unreadable:
// with style="fill: oops" and fill="red" the caller sees "oops" and never the red.
std::optional<QString> SVGImport::Element::get(const QString& name) const {
    if (auto it = inlineStyle.constFind(name); it != inlineStyle.cend()) return *it;
    if (const QString* a = attribute(name)) return *a;
    for (const Declarations* rule : classRules)
        if (auto it = rule->constFind(name); it != rule->cend()) return *it;
    return std::nullopt;
}

// The result points into both the attribute list and classes_, so it must be used before either
// changes; parseCSS() runs only at the end of a style element.
SVGImport::Element SVGImport::element(const Attributes& attributes) const {
    Element e;
    e.attributes = &attributes;
    if (const QString* s = e.attribute(u"style")) e.inlineStyle = parseDeclarations(*s);
    if (const QString* c = e.attribute(u"class"); c && !classes_.isEmpty()) {
        const QList<QStringView> names = QStringView(*c).split(u' ', Qt::SkipEmptyParts);
        // Walks the names backwards, so class="a b" lists b before a and b's properties win.
        for (auto name = names.crbegin(); name != names.crend(); ++name)
            if (auto rule = classes_.constFind(name->toString()); rule != classes_.cend())
                e.classRules.push_back(&*rule);
    }
    return e;
}

// style_ still holds the parent's values on entry, so a property that is absent is inherited.
void SVGImport::applyPresentation(const Element& e) {
    static const QString fill = "fill", stroke = "stroke", strokeWidth = "stroke-width",
                         fillRule = "fill-rule", opacity = "opacity", fillOpacity = "fill-opacity",
                         strokeOpacity = "stroke-opacity", display = "display",
                         visibility = "visibility";
    if (auto v = e.get(fill)) {
        // An unreadable fill keeps the inherited one, whereas an unreadable stroke just below
        // becomes no stroke.
        if (*v == u"none")
            style_.fill.reset();
        else if (auto c = color(*v))
            style_.fill = c;
    }
    if (auto v = e.get(stroke)) style_.stroke = *v == u"none" ? std::nullopt : color(*v);
    if (auto v = e.get(strokeWidth))
        if (auto w = length(*v)) style_.strokeWidth = *w;
    // Any value other than "evenodd" switches an inherited even-odd rule off.
    if (auto v = e.get(fillRule)) style_.evenOdd = *v == u"evenodd";
    // Opacity multiplies down the tree, 0.5 inside 0.5 giving 0.25, while the fill and stroke
    // opacities replace the inherited value. A product that would not be finite is ignored.
    if (auto v = e.get(opacity))
        if (auto o = svgNumber(*v); o && std::isfinite(style_.opacity * *o)) style_.opacity *= *o;
    if (auto v = e.get(fillOpacity))
        if (auto o = svgNumber(*v)) style_.fillOpacity = *o;
    if (auto v = e.get(strokeOpacity))
        if (auto o = svgNumber(*v)) style_.strokeOpacity = *o;
    // Nothing here turns hidden off again; it lasts until endElement restores the parent's style.
    if (auto v = e.get(display); v && *v == u"none")
        style_.hidden = true;
    else if (auto w = e.get(visibility); w && *w == u"hidden")
        style_.hidden = true;
}

std::optional<RGBA> SVGImport::itemFill() const {
    if (!style_.fill) return std::nullopt;
    RGBA fill = *style_.fill;
    // Clamped at the point of use, as the stored opacity may be any number. The element's overall
    // opacity is not included; makeShape puts it in the item separately.
    fill.a = std::clamp(fill.a * style_.fillOpacity, 0.0, 1.0);
    return fill;
}

std::optional<RGBA> SVGImport::itemStroke() const {
    if (!style_.stroke) return std::nullopt;
    RGBA stroke = *style_.stroke;
    stroke.a = std::clamp(stroke.a * style_.strokeOpacity, 0.0, 1.0);
    return stroke;
}

} // namespace kestrova
