#include "text/ShapedLine.h"

#include <QTextBoundaryFinder>

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrova {

namespace {

// Extra space is kept within a range that no real text reaches, so that sums
// over a long line stay finite.
constexpr double maxSpace = 1e6;

double sanitizedSpace(double v) {
    if (!std::isfinite(v)) return 0;
    return std::clamp(v, -maxSpace, maxSpace);
}

// Characters that need no glyph of their own: controls, format characters
// (joiners, direction marks) and variation selectors. They never decide
// which font shapes a cluster.
bool needsNoGlyph(char32_t c) {
    if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF)) return true;
    const auto category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

bool isControl(char16_t unit) {
    return QChar::category(char32_t(unit)) == QChar::Other_Control;
}

enum class Direction { neutral, leftToRight, rightToLeft };

Direction directionOf(char32_t c) {
    switch (QChar::direction(c)) {
    case QChar::DirL:
        return Direction::leftToRight;
    case QChar::DirR:
    case QChar::DirAL:
        return Direction::rightToLeft;
    default:
        return Direction::neutral;
    }
}

// Code points of text[from, to), a lone surrogate standing for itself.
template <typename F> void forEachCodePoint(const QString& text, int from, int to, F&& f) {
    for (int i = from; i < to;) {
        const char16_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < to && text.at(i + 1).isLowSurrogate()) {
            f(QChar::surrogateToUcs4(u, text.at(i + 1).unicode()));
            i += 2;
        } else {
            f(char32_t(u));
            ++i;
        }
    }
}

bool faceCovers(const FontFace& face, const QString& text, int from, int to) {
    bool covered = true;
    forEachCodePoint(text, from, to, [&](char32_t c) {
        if (covered && !needsNoGlyph(c) && face.glyphForCodePoint(c) == 0) covered = false;
    });
    return covered;
}

struct Item {
    int start = 0;
    int end = 0;
    int font = 0;
    bool rightToLeft = false;
};

} // namespace

ShapedLine::ShapedLine(const QString& text, const Style& style) : text_(text) {
    const int n = int(text_.size());
    clusterStart_.resize(std::size_t(n));
    if (n > 0) {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text_);
        int start = 0;
        while (start < n) {
            finder.setPosition(start);
            qsizetype next = finder.toNextBoundary();
            if (next <= start || next > n) next = n;
            for (int i = start; i < next; ++i)
                clusterStart_[std::size_t(i)] = start;
            start = int(next);
        }
    }

    // Extra space carried by each cluster, stored at the cluster's start.
    std::vector<double> space(std::size_t(n), 0.0);
    const double tracking = sanitizedSpace(style.tracking);
    for (int i = 0; i < n; ++i)
        if (clusterStart_[std::size_t(i)] == i) space[std::size_t(i)] = tracking;
    for (const auto& [index, value] : style.clusterSpace)
        if (index >= 0 && index < n)
            space[std::size_t(clusterStart_[std::size_t(index)])] = sanitizedSpace(value);

    carets_.assign(std::size_t(n) + 1, std::numeric_limits<double>::quiet_NaN());
    if (style.font && n > 0) {
        shapeRuns(style, space);
    } else {
        double pen = 0;
        // No font (or no text): every cluster takes its extra space only.
        for (int i = 0; i < n; ++i) {
            if (clusterStart_[std::size_t(i)] != i) continue;
            carets_[std::size_t(i)] = pen;
            pen += space[std::size_t(i)];
        }
        carets_[std::size_t(n)] = pen;
        width_ = pen;
    }

    // Units inside a cluster take the cluster's caret; anything left open
    // takes the caret before it.
    double previous = 0;
    for (int i = 0; i <= n; ++i) {
        double& caret = carets_[std::size_t(i)];
        if (i < n && clusterStart_[std::size_t(i)] != i)
            caret = carets_[std::size_t(clusterStart_[std::size_t(i)])];
        if (!std::isfinite(caret)) caret = previous;
        previous = caret;
    }
    if (!std::isfinite(width_)) width_ = 0;
}

void ShapedLine::shapeRuns(const Style& style, const std::vector<double>& space) {
    const int n = int(text_.size());
    std::vector<SizedFontPtr> fonts{style.font};
    for (const SizedFontPtr& fallback : style.fallbacks)
        if (fallback && fallback->facePtr() != style.font->facePtr()) fonts.push_back(fallback);

    // Items: consecutive clusters with the same font and direction.
    std::vector<Item> items;
    Direction current = Direction::leftToRight;
    for (int start = 0; start < n;) {
        int end = start + 1;
        while (end < n && clusterStart_[std::size_t(end)] == start)
            ++end;
        int font = 0;
        if (!faceCovers(style.font->face(), text_, start, end)) {
            for (std::size_t k = 1; k < fonts.size(); ++k)
                if (faceCovers(fonts[k]->face(), text_, start, end)) {
                    font = int(k);
                    break;
                }
        }
        char32_t first = text_.at(start).unicode();
        if (end - start >= 2 && text_.at(start).isHighSurrogate() &&
            text_.at(start + 1).isLowSurrogate())
            first = QChar::surrogateToUcs4(text_.at(start), text_.at(start + 1));
        const Direction d = directionOf(first);
        if (d != Direction::neutral) current = d;
        const bool rtl = current == Direction::rightToLeft;
        if (!items.empty() && items.back().font == font && items.back().rightToLeft == rtl)
            items.back().end = end;
        else
            items.push_back({start, end, font, rtl});
        start = end;
    }

    const bool spaced = std::any_of(space.begin(), space.end(), [](double v) { return v != 0; });
    std::vector<hb_feature_t> features;
    auto addFeature = [&](const char* text) {
        hb_feature_t feature;
        if (hb_feature_from_string(text, -1, &feature)) features.push_back(feature);
    };
    addFeature("-kern");
    if (spaced) {
        addFeature("-liga");
        addFeature("-clig");
        addFeature("-dlig");
        addFeature("-hlig");
    }

    // Is unit p the end of a grapheme cluster (a boundary)?
    auto isBoundary = [&](int p) { return p >= n || clusterStart_[std::size_t(p)] == p; };

    hb_buffer_t* buffer = hb_buffer_create();
    const auto* utf16 = reinterpret_cast<const std::uint16_t*>(text_.utf16());
    double pen = 0;
    double lastRunLeft = 0;
    bool lastRunRtl = false;
    for (const Item& item : items) {
        const SizedFontPtr& font = fonts[std::size_t(item.font)];
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, utf16, n, unsigned(item.start), item.end - item.start);
        hb_buffer_set_direction(buffer, item.rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buffer);
        int flags = HB_BUFFER_FLAG_DEFAULT;
        if (item.start == 0) flags |= HB_BUFFER_FLAG_BOT;
        if (item.end == n) flags |= HB_BUFFER_FLAG_EOT;
        hb_buffer_set_flags(buffer, hb_buffer_flags_t(flags));
        hb_shape(font->face().hbFont(), buffer, features.data(), unsigned(features.size()));

        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        const double scale = std::isfinite(font->scale()) ? font->scale() : 0;

        // The logical end of each shaping cluster: the next larger cluster
        // value of the run, or the run's end.
        std::vector<int> starts;
        starts.reserve(count);
        for (unsigned g = 0; g < count; ++g)
            starts.push_back(int(infos[g].cluster));
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        auto clusterEnd = [&](int c) {
            const auto it = std::upper_bound(starts.begin(), starts.end(), c);
            return it == starts.end() ? item.end : std::min(*it, item.end);
        };

        Run run;
        run.font = font;
        run.firstGlyph = int(glyphs_.size());
        run.rightToLeft = item.rightToLeft;
        lastRunLeft = pen;
        lastRunRtl = item.rightToLeft;
        for (unsigned g = 0; g < count;) {
            const int c = std::clamp(int(infos[g].cluster), item.start, item.end - 1);
            unsigned groupEnd = g + 1;
            while (groupEnd < count && infos[groupEnd].cluster == infos[g].cluster)
                ++groupEnd;
            const int cEnd = std::max(clusterEnd(c), c + 1);
            const bool control = cEnd - c == 1 && isControl(text_.at(c).unicode());
            // Space after every grapheme cluster that ends in this group.
            double extra = 0;
            for (int p = c + 1; p <= cEnd; ++p)
                if (isBoundary(p)) extra += space[std::size_t(clusterStart_[std::size_t(p - 1)])];

            const double left = pen;
            if (item.rightToLeft) pen += extra;
            for (unsigned k = g; k < groupEnd; ++k) {
                Glyph glyph;
                glyph.id = infos[k].codepoint;
                glyph.stringIndex = c;
                glyph.visible = !control;
                if (!control) {
                    glyph.x = pen + positions[k].x_offset * scale;
                    glyph.y = positions[k].y_offset * scale;
                    glyph.advance = positions[k].x_advance * scale;
                } else {
                    glyph.x = pen;
                }
                pen += glyph.advance;
                glyphs_.push_back(glyph);
            }
            if (!item.rightToLeft) pen += extra;
            const double right = pen;

            // Carets of the grapheme clusters starting in this group, spread
            // evenly over it (more than one only for a ligature).
            int clusters = 0;
            for (int p = c; p < cEnd; ++p)
                if (clusterStart_[std::size_t(p)] == p) ++clusters;
            int m = 0;
            for (int p = c; p < cEnd; ++p) {
                if (clusterStart_[std::size_t(p)] != p) continue;
                const double f = double(m++) / clusters;
                carets_[std::size_t(p)] =
                    item.rightToLeft ? right - f * (right - left) : left + f * (right - left);
            }
            g = groupEnd;
        }
        run.glyphCount = int(glyphs_.size()) - run.firstGlyph;
        if (run.glyphCount > 0) runs_.push_back(run);
    }
    hb_buffer_destroy(buffer);

    width_ = pen;
    carets_[std::size_t(n)] = lastRunRtl ? lastRunLeft : pen;
}

double ShapedLine::offsetForStringIndex(qsizetype index) const {
    const qsizetype i = std::clamp<qsizetype>(index, 0, qsizetype(carets_.size()) - 1);
    return carets_[std::size_t(i)];
}

qsizetype ShapedLine::stringIndexForPosition(double x) const {
    x = std::isnan(x) ? 0 : std::clamp(x, -1e300, 1e300);
    const int n = int(text_.size());
    qsizetype best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= n; ++i) {
        if (i < n && clusterStart_[std::size_t(i)] != i) continue;
        const double d = std::abs(carets_[std::size_t(i)] - x);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

std::pair<int, int> ShapedLine::clusterAt(qsizetype index) const {
    const int n = int(text_.size());
    if (index < 0 || index >= n) return {n, 0};
    const int start = clusterStart_[std::size_t(index)];
    int end = int(index) + 1;
    while (end < n && clusterStart_[std::size_t(end)] == start)
        ++end;
    return {start, end - start};
}

} // namespace kestrova
