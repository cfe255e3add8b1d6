/*
 * Turns a TextSpec into placed lines, glyph outlines and a text box, then answers caret and
 * selection queries from that result. Both constructors run build(), which settles the font and
 * metrics, splits the string at line feeds, shapes each piece as a ShapedLine, places the lines
 * and finally collects outlines. The queries only read what build() stored: they pick a line,
 * convert between whole-string and line-relative indices, and leave horizontal positions within
 * the line to its ShapedLine. They rely on there being at least one line and a line advance of at
 * least 1.
 */
#include "text/TextLayout.h"

#include "text/FallbackFonts.h"
#include "text/FontStore.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace kestrova {

namespace {

// Sizes past this are no text anyone cuts; the cap keeps every sum finite.
constexpr double maxSize = 100000;
constexpr double maxLineAdvance = 1e6;
// Tracking and kerning are each held to this bound separately, so one cluster's extra space can
// reach twice as much.
constexpr double maxSpace = 1e6;

// Has to run before std::clamp, which passes NaN through because every comparison with it is
// false.
double finiteOr(double v, double fallback) {
    return std::isfinite(v) ? v : fallback;
}

// Ascent and descent, as fractions of the size, when not even the stand-in
// font can be loaded and the layout keeps to metrics alone.
constexpr double noFontAscent = 0.8;
constexpr double noFontDescent = 0.2;

} // namespace

TextLayout::TextLayout(const TextSpec& textSpec) : spec_(textSpec) {
    build(FontStore::shared());
}

TextLayout::TextLayout(const TextSpec& textSpec, FontStore& store) : spec_(textSpec) {
    build(store);
}

void TextLayout::build(FontStore& store) {
    size_ = std::clamp(finiteOr(spec_.size, 0), 0.0, maxSize);
    const double tracking = finiteOr(spec_.tracking, 0);
    const double lineHeight = finiteOr(spec_.lineHeight, 0);

    // Font: the family's closest variant when the catalogue knows the
    // family, else the variant as written; the stand-in when the store has
    // no font for it.
    const std::optional<FontFamily> family = store.family(spec_.family);
    const QString variant = family ? family->closest(spec_.variant) : spec_.variant;
    SizedFontPtr font = store.font(spec_.family, variant, size_);
    loaded_ = bool(font);
    if (!font) {
        if (FontFacePtr face = FallbackFonts::face(FallbackFonts::helveticaName))
            font = std::make_shared<const SizedFont>(std::move(face), size_);
    }
    ascent_ = font ? finiteOr(font->ascent(), 0) : noFontAscent * size_;
    descent_ = font ? finiteOr(font->descent(), 0) : noFontDescent * size_;

    std::vector<SizedFontPtr> fallbacks;
    if (font)
        for (const FontFacePtr& face : FallbackFonts::missingCharacterFaces())
            fallbacks.push_back(std::make_shared<const SizedFont>(face, size_));

    // Metrics.
    const double advance = size_ * lineHeight;
    // The floor of 1 lets index() divide by the advance even for a zero size or a negative line
    // height; the cap also catches a product that overflowed to infinity.
    lineAdvance_ = advance > 1 ? std::min(advance, maxLineAdvance) : 1;
    // Tracking 5 at size 20 gives 5 / 100 × 20 = 1 point.
    const double trackingKern = std::clamp(tracking / 100 * size_, -maxSpace, maxSpace);

    // Lines: every line feed ends one; a final line runs to the end.
    const QString& string = spec_.string;
    std::vector<TextRange> ranges;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < string.size(); ++i)
        if (string.at(i) == QChar(u'\n')) {
            ranges.push_back({lineStart, i - lineStart});
            lineStart = i + 1;
        }
    // Added unconditionally, so an empty string still has one line and a trailing line feed opens
    // an empty one: "a\nb\n" gives {0,1}, {2,1} and {4,0}.
    ranges.push_back({lineStart, string.size() - lineStart});

    static const std::map<std::int64_t, double> noKerning;
    const std::map<std::int64_t, double>& kerning = spec_.kerning ? *spec_.kerning : noKerning;

    lines_.reserve(ranges.size());
    for (const TextRange& range : ranges) {
        ShapedLine::Style style;
        style.font = font;
        style.fallbacks = fallbacks;
        style.tracking = trackingKern;
        // Keys strictly inside the line: the gap after unit j − 1.
        for (auto it = kerning.upper_bound(std::int64_t(range.location));
             it != kerning.end() && it->first < std::int64_t(range.end()); ++it) {
            // A skipped key leaves its cluster with plain tracking.
            if (!std::isfinite(it->second)) continue;
            const double kern = std::clamp(it->second / 1000 * size_, -maxSpace, maxSpace);
            // The entry replaces the cluster's tracking, so tracking is added back in. With a line
            // starting at 4, key 6 names the gap between units 5 and 6 and is stored under 6 − 4 −
            // 1 = 1, the line's second unit.
            style.clusterSpace[int(it->first - range.location - 1)] = kern + trackingKern;
        }
        Line line;
        line.range = range;
        line.ctLine =
            std::make_shared<const ShapedLine>(string.mid(range.location, range.length), style);
        double lineWidth = line.ctLine->typographicWidth();
        // The shaped width includes the space after the last cluster. Taking tracking off keeps it
        // from shifting centred and right-aligned lines: two advances of 10 with tracking 1
        // measure 22 and count as 21.
        if (range.length > 0) lineWidth -= trackingKern;
        line.width = std::max(finiteOr(lineWidth, 0), 0.0);
        width_ = std::max(width_, line.width);
        lines_.push_back(std::move(line));
    }

    // Placement: lines centred in their band by the font's own height.
    const double halfLeading = (lineAdvance_ - (ascent_ + descent_)) / 2;
    // A separate pass, because alignment needs the final width_, known only once every line is
    // shaped.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Line& line = lines_[i];
        line.top = double(i) * lineAdvance_;
        // With a line advance of 30, ascent 15 and descent 5, half the leading is 5 and the first
        // baseline lies at 20. A line advance below the font's height makes the leading negative,
        // and glyphs may then reach outside their band.
        line.baseline = line.top + halfLeading + ascent_;
        switch (spec_.align) {
        case TextAlign::center:
            line.x = (width_ - line.width) / 2;
            break;
        case TextAlign::right:
            line.x = width_ - line.width;
            break;
        default:
            line.x = 0;
            break;
        }
    }
    height_ = double(lines_.size()) * lineAdvance_;

    // Outlines. A zero-size text has none. Each glyph's outline is read
    // from the font once per layout.
    if (size_ <= 0) return;
    // Keyed by face as well as glyph id, since the same id means different glyphs in different
    // faces. Size can stay out of the key because the whole layout uses one size.
    std::map<std::pair<const FontFace*, std::uint32_t>, Path> outlines;
    for (const Line& line : lines_) {
        const ShapedLine& shaped = *line.ctLine;
        for (const ShapedLine::Run& run : shaped.runs()) {
            const SizedFont& runFont = run.font ? *run.font : *font;
            for (int g = run.firstGlyph; g < run.firstGlyph + run.glyphCount; ++g) {
                const ShapedLine::Glyph& glyph = shaped.glyphs()[std::size_t(g)];
                if (!glyph.visible) continue;
                const auto key = std::make_pair(&runFont.face(), glyph.id);
                auto it = outlines.find(key);
                if (it == outlines.end())
                    it = outlines.emplace(key, runFont.glyphPath(glyph.id)).first;
                // Glyph offsets count y upwards and the layout downwards, hence the subtraction.
                // The cached outline stays at its own origin and is copied into place.
                const Path placed = it->second.applying(
                    AffineTransform::translation(line.x + glyph.x, line.baseline - glyph.y));
                path_.addPath(placed);
                if (placed.isEmpty()) continue;
                // Glyphs sharing a cluster, such as a base and a separate mark, each get an entry
                // with the whole cluster's text.
                const auto [start, length] = shaped.clusterAt(glyph.stringIndex);
                glyphs_.append({shaped.text().mid(start, length), placed});
            }
        }
    }
}

qsizetype TextLayout::index(Point p) const {
    const double row = std::floor(finiteOr(p.y, 0) / lineAdvance_);
    const double last = double(lines_.size() - 1);
    // Clamped while still a double, because converting a negative or oversized double to an
    // integer is undefined. With an advance of 30, y = 65 gives row 2 and y = −5 gives the first
    // line.
    const auto lineNumber = std::size_t(std::clamp(std::isnan(row) ? 0.0 : row, 0.0, last));
    const Line& line = lines_[lineNumber];
    const qsizetype inLine = line.ctLine->stringIndexForPosition(p.x - line.x);
    return line.range.location + std::clamp<qsizetype>(inLine, 0, line.range.length);
}

int TextLayout::lineIndex(qsizetype index) const {
    const auto it = std::lower_bound(lines_.begin(), lines_.end(), index,
                                     [](const Line& l, qsizetype i) { return l.range.end() < i; });
    return it == lines_.end() ? int(lines_.size()) - 1 : int(it - lines_.begin());
}

QList<Rect> TextLayout::selectionRects(TextRange range) const {
    QList<Rect> rects;
    // Indices outside the string act as just before or just after it.
    const qsizetype n = spec_.string.size();
    qsizetype rangeEnd = 0;
    // An overflowing end is pinned beyond the string on the side the length points to.
    if (__builtin_add_overflow(range.location, range.length, &rangeEnd))
        rangeEnd = range.length > 0 ? n + 1 : -1;
    range.location = std::clamp<qsizetype>(range.location, -1, n + 1);
    // The limit is n + 1, not n, so that a range running beyond the string still counts as going
    // past the last line's end.
    rangeEnd = std::clamp<qsizetype>(rangeEnd, -1, n + 1);
    for (const Line& line : lines_) {
        const qsizetype lineStart = line.range.location;
        const qsizetype lineEnd = line.range.end();
        const qsizetype low = std::max(range.location, lineStart);
        // For "ab\ncd" and units 1 to 4, the first line is passed and covers 1 to 2 plus the line
        // feed's room; the second covers 3 to 4 without it.
        const bool pastEnd = lineEnd < rangeEnd;
        qsizetype high = 0;
        if (pastEnd) {
            // Equality goes on, so an empty line, or a selected line feed alone, still gets a
            // rectangle.
            if (lineEnd < low) continue;
            high = lineEnd;
        } else {
            if (low >= rangeEnd) continue;
            high = rangeEnd;
        }
        // The characters' extents as drawn (apart where the range crosses a
        // change of direction), and past the line's end the room of the
        // line feed on the side where the line ends.
        const ShapedLine& shaped = *line.ctLine;
        std::vector<std::pair<double, double>> spans =
            shaped.rangeExtents(low - lineStart, high - lineStart);
        if (pastEnd) {
            const double extra = 0.3 * size_;
            // A right-to-left line ends at its left edge, x = 0, so the extra room lies at
            // negative x. It joins the span touching that edge, or becomes a span of its own when
            // the selection there lies elsewhere.
            if (shaped.isRightToLeft()) {
                if (!spans.empty() && spans.front().first <= 1e-9)
                    spans.front().first = -extra;
                else
                    spans.insert(spans.begin(), {-extra, 0.0});
            } else {
                // Measured with the trailing space included, unlike line.width, to match the
                // extents rangeExtents() returns.
                const double end = shaped.typographicWidth();
                if (!spans.empty() && spans.back().second >= end - 1e-9)
                    spans.back().second = end + extra;
                else
                    spans.emplace_back(end, end + extra);
            }
        }
        for (const auto& [a, b] : spans)
            rects.append(Rect(line.x + a, line.top, std::max(b - a, 1.0), lineAdvance_));
    }
    return rects;
}

double TextLayout::caretOffset(qsizetype index) const {
    const Line& line = lines_[std::size_t(lineIndex(index))];
    // An index outside the string lands on the nearest end of the line chosen: below 0 at the
    // first line's start, beyond the text at the last line's end.
    const qsizetype inLine =
        std::clamp<qsizetype>(index, line.range.location, line.range.end()) - line.range.location;
    return line.x + line.ctLine->offsetForStringIndex(inLine);
}

qsizetype TextLayout::indexOnLine(int line, double x) const {
    // The line number is clamped as a signed int before the cast, so −1 means the first line
    // instead of a huge index.
    const Line& l = lines_[std::size_t(std::clamp(line, 0, int(lines_.size()) - 1))];
    const qsizetype inLine = l.ctLine->stringIndexForPosition(x - l.x);
    return l.range.location + std::clamp<qsizetype>(inLine, 0, l.range.length);
}

} // namespace kestrova
