// Text elements of the SVG reader: collected into one live text item whose
// family comes from the font catalogue.

#include "io/svg/SVGImport.h"
#include "io/svg/SVGValues.h"

#include "document/EditChecks.h"
#include "pathops/Geometry.h"
#include "text/FontStore.h"

#include <cmath>

namespace kestrova {

namespace {

// The catalogue's own spelling of a family, looked up without regard to case.
std::optional<QString> catalogFamily(const QString& name) {
    const auto& byName = FontStore::shared().byName();
    if (auto it = byName.constFind(name.toLower()); it != byName.cend()) return it->name;
    return std::nullopt;
}

QString familyFor(const QString& list) {
    static const QHash<QString, QString> generic = {
        {"serif", "Roboto Serif"}, {"monospace", "Roboto Mono"}, {"cursive", "Pacifico"}};
    for (QStringView entry : QStringView(list).split(u',')) {
        qsizetype b = 0, e = entry.size();
        auto trim = [](QChar c) { return c == u' ' || c == u'\'' || c == u'"'; };
        while (b < e && trim(entry[b]))
            ++b;
        while (e > b && trim(entry[e - 1]))
            --e;
        const QString name = entry.mid(b, e - b).toString();
        if (name.isEmpty()) continue;
        if (auto family = catalogFamily(name)) return *family;
        if (auto it = generic.constFind(name.toLower()); it != generic.cend())
            if (auto family = catalogFamily(*it)) return *family;
    }
    return QStringLiteral("Roboto");
}

QString weightFor(const QString& value) {
    if (value == u"bold" || value == u"bolder") return QStringLiteral("700");
    qsizetype k = 0;
    if (k < value.size() && (value[k] == u'+' || value[k] == u'-')) ++k;
    if (k == value.size()) return QStringLiteral("400");
    for (; k < value.size(); ++k)
        if (value[k] < u'0' || value[k] > u'9') return QStringLiteral("400");
    return value;
}

} // namespace

void SVGImport::beginText(const Element& e) {
    static const QString fontFamily = "font-family", fontWeight = "font-weight",
                         fontStyle = "font-style", fontSize = "font-size",
                         letterSpacing = "letter-spacing", textAnchor = "text-anchor";
    TextCapture c;
    c.x = num(e, u"x");
    c.y = num(e, u"y");
    c.family = familyFor(e.get(fontFamily).value_or(QString()));
    c.variant = weightFor(e.get(fontWeight).value_or(QStringLiteral("400")));
    if (e.get(fontStyle).value_or(QString()).contains(u"italic")) c.variant += u'i';
    const auto size = e.get(fontSize);
    c.size = (size ? length(*size) : std::nullopt).value_or(16);
    const auto spacing = e.get(letterSpacing);
    const double letter = (spacing ? length(*spacing) : std::nullopt).value_or(0);
    // A size of 0 leaves the tracking undefined; such text keeps none.
    c.tracking = c.size != 0 ? letter / c.size * 100 : 0;
    if (!std::isfinite(c.tracking)) c.tracking = 0;
    const QString anchor = e.get(textAnchor).value_or(QStringLiteral("start"));
    c.align = anchor == u"middle" ? TextAlign::center
              : anchor == u"end"  ? TextAlign::right
                                  : TextAlign::left;
    text_ = std::move(c);
}

void SVGImport::textStartTag(QStringView name, const Element& e) {
    if (name == u"tspan" && (e.attribute(u"x") || e.attribute(u"y") || e.attribute(u"dy")) &&
        text_->hasContent)
        text_->string += u'\n';
    ++text_->depth;
}

void SVGImport::finishText(const TextCapture& capture) {
    QStringList lines;
    for (QStringView line : QStringView(capture.string).split(u'\n')) {
        QStringList words;
        qsizetype start = -1;
        for (qsizetype k = 0; k <= line.size(); ++k) {
            const bool space =
                k == line.size() || line[k] == u' ' || line[k] == u'\t' || line[k] == u'\r';
            if (space && start >= 0) {
                words.append(line.mid(start, k - start).toString());
                start = -1;
            } else if (!space && start < 0) {
                start = k;
            }
        }
        if (!words.isEmpty()) lines.append(words.join(u' '));
    }
    if (lines.isEmpty() || style_.hidden) return;

    // The texts of one document share a budget of characters: each costs
    // kilobytes of glyph outlines once drawn, so many long texts would
    // take gigabytes. What goes beyond it is cut, as a long text is.
    QString string = lines.join(u'\n');
    const qsizetype room = maxDocumentTextCharacters - textCharacters_;
    if (string.size() > room) {
        textShortened_ = true;
        string.truncate(std::max<qsizetype>(room, 0));
        if (!string.isEmpty() && string.back().isHighSurrogate()) string.chop(1);
        lines = string.split(u'\n');
        while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
            lines.removeLast();
        if (lines.isEmpty()) return;
        lines.back() = lines.back().trimmed();
        string = lines.join(u'\n');
    }
    textCharacters_ += string.size();

    TextSpec textSpec;
    textSpec.string = std::move(string);
    textSpec.family = capture.family;
    textSpec.variant = capture.variant;
    textSpec.size = capture.size;
    textSpec.tracking = capture.tracking;
    textSpec.lineHeight = 1.2;
    textSpec.align = capture.align;

    const TextLayoutPtr layout = Geometry::shared().layout(textSpec);
    const double width = layout ? layout->width() : 0;
    const double shift = capture.align == TextAlign::right    ? width
                         : capture.align == TextAlign::center ? width / 2
                                                              : 0;
    const double baseline =
        layout && !layout->lines().empty() ? layout->lines().front().baseline : capture.size;

    Item item;
    item.name = lines.front();
    item.kind = Kind::text(std::move(textSpec));
    item.transform =
        AffineTransform::translation(capture.x - shift, capture.y - baseline) * transform_;
    // A position or transform beyond the range of a double places the text
    // nowhere; it is left out rather than stored unusable.
    if (!item.transform.isFinite()) {
        ++itemsLeftOut_;
        return;
    }
    item.fill = itemFill();
    item.stroke = itemStroke();
    item.strokeWidth = style_.strokeWidth;
    item.evenOdd = false;
    item.opacity = std::clamp(style_.opacity, 0.0, 1.0);
    // A transform that would flatten the text or carry it beyond the
    // drawing's range leaves it out.
    if (EditChecks::bringIntoRange(item, &itemsLeftOut_)) items_.append(std::move(item));
}

} // namespace kestrova
