#include "text/ShapedLine.h"

#include <QTextBoundaryFinder>

#include <fribidi.h>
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
    // The item's embedding level: odd levels run right to left.
    int level = 0;
    bool rightToLeft() const { return level % 2 == 1; }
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
            int end = i + 1;
            while (end < n && clusterStart_[std::size_t(end)] == i)
                ++end;
            boxes_.push_back({i, end, pen, pen + space[std::size_t(i)], false});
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

void ShapedLine::resolveLevels(std::vector<int>& unitLevel) {
    const int n = int(text_.size());
    std::vector<FriBidiChar> codePoints;
    std::vector<int> firstUnit;
    codePoints.reserve(std::size_t(n));
    firstUnit.reserve(std::size_t(n));
    for (int i = 0; i < n;) {
        firstUnit.push_back(i);
        const char16_t u = text_.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && text_.at(i + 1).isLowSurrogate()) {
            codePoints.push_back(QChar::surrogateToUcs4(u, text_.at(i + 1).unicode()));
            i += 2;
        } else {
            codePoints.push_back(u);
            ++i;
        }
    }
    const auto length = FriBidiStrIndex(codePoints.size());
    std::vector<FriBidiCharType> types(codePoints.size());
    std::vector<FriBidiBracketType> brackets(codePoints.size());
    std::vector<FriBidiLevel> levels(codePoints.size(), 0);
    fribidi_get_bidi_types(codePoints.data(), length, types.data());
    fribidi_get_bracket_types(codePoints.data(), length, types.data(), brackets.data());
    // The paragraph takes the direction of its first strong character
    // (left to right when it has none).
    FriBidiParType base = FRIBIDI_PAR_ON;
    bool resolved = fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length,
                                                        &base, levels.data()) != 0;
    // Reordering the whole line only to reset the levels of trailing white
    // space (the runs themselves are ordered below, per run).
    resolved = resolved && fribidi_reorder_line(0, types.data(), length, 0, base, levels.data(),
                                                nullptr, nullptr) != 0;
    rightToLeft_ = resolved && base == FRIBIDI_PAR_RTL;
    unitLevel.assign(std::size_t(n), rightToLeft_ ? 1 : 0);
    if (!resolved) return;
    for (std::size_t k = 0; k < codePoints.size(); ++k) {
        const int to = k + 1 < firstUnit.size() ? firstUnit[k + 1] : n;
        for (int i = firstUnit[k]; i < to; ++i)
            unitLevel[std::size_t(i)] = std::max(0, int(levels[k]));
    }
}

void ShapedLine::shapeRuns(const Style& style, const std::vector<double>& space) {
    const int n = int(text_.size());
    std::vector<SizedFontPtr> fonts{style.font};
    for (const SizedFontPtr& fallback : style.fallbacks)
        if (fallback && fallback->facePtr() != style.font->facePtr()) fonts.push_back(fallback);

    std::vector<int> unitLevel;
    resolveLevels(unitLevel);

    // Items: consecutive clusters with the same font and embedding level,
    // in logical order. A cluster takes the level of its first unit.
    std::vector<Item> items;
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
        const int level = unitLevel[std::size_t(start)];
        if (!items.empty() && items.back().font == font && items.back().level == level)
            items.back().end = end;
        else
            items.push_back({start, end, font, level});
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

    // Each item shaped on its own, positions from the item's left edge.
    struct ShapedItem {
        std::vector<Glyph> glyphs;
        std::vector<ClusterBox> boxes;
        double width = 0;
    };
    std::vector<ShapedItem> shaped(items.size());
    hb_buffer_t* buffer = hb_buffer_create();
    const auto* utf16 = reinterpret_cast<const std::uint16_t*>(text_.utf16());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        ShapedItem& out = shaped[i];
        const bool rtl = item.rightToLeft();
        const SizedFontPtr& font = fonts[std::size_t(item.font)];
        hb_buffer_clear_contents(buffer);
        hb_buffer_add_utf16(buffer, utf16, n, unsigned(item.start), item.end - item.start);
        hb_buffer_set_direction(buffer, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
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

        // Glyphs come in visual order (HarfBuzz reverses right-to-left
        // buffers), so the pen only moves right.
        double pen = 0;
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
            if (rtl) pen += extra;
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
                out.glyphs.push_back(glyph);
            }
            if (!rtl) pen += extra;
            const double right = pen;

            // The grapheme clusters starting in this group share it evenly
            // (more than one only for a ligature), in reading order.
            int clusters = 0;
            for (int p = c; p < cEnd; ++p)
                if (clusterStart_[std::size_t(p)] == p) ++clusters;
            const double share = clusters > 0 ? (right - left) / clusters : 0;
            int m = 0;
            for (int p = c; p < cEnd; ++p) {
                if (clusterStart_[std::size_t(p)] != p) continue;
                int q = p + 1;
                while (q < n && clusterStart_[std::size_t(q)] == p)
                    ++q;
                const double a = rtl ? right - (m + 1) * share : left + m * share;
                out.boxes.push_back({p, q, a, a + share, rtl});
                ++m;
            }
            g = groupEnd;
        }
        out.width = pen;
    }
    hb_buffer_destroy(buffer);

    // Visual order of the items: from the highest level down to the lowest
    // odd one, every maximal sequence of items at that level or above is
    // reversed.
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    int highest = 0;
    int lowestOdd = std::numeric_limits<int>::max();
    for (const Item& item : items) {
        highest = std::max(highest, item.level);
        if (item.level % 2 == 1) lowestOdd = std::min(lowestOdd, item.level);
    }
    for (int level = highest; level >= lowestOdd; --level) {
        for (std::size_t i = 0; i < order.size();) {
            if (items[order[i]].level < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < order.size() && items[order[j]].level >= level)
                ++j;
            std::reverse(order.begin() + std::ptrdiff_t(i), order.begin() + std::ptrdiff_t(j));
            i = j;
        }
    }

    double pen = 0;
    for (const std::size_t i : order) {
        ShapedItem& item = shaped[i];
        Run run;
        run.font = fonts[std::size_t(items[i].font)];
        run.firstGlyph = int(glyphs_.size());
        run.rightToLeft = items[i].rightToLeft();
        for (Glyph& glyph : item.glyphs) {
            glyph.x += pen;
            glyphs_.push_back(glyph);
        }
        // Boxes of a right-to-left ligature were made in reading order.
        std::stable_sort(item.boxes.begin(), item.boxes.end(),
                         [](const ClusterBox& a, const ClusterBox& b) { return a.left < b.left; });
        for (ClusterBox box : item.boxes) {
            box.left += pen;
            box.right += pen;
            carets_[std::size_t(box.start)] = box.rightToLeft ? box.right : box.left;
            boxes_.push_back(box);
        }
        pen += item.width;
        run.glyphCount = int(glyphs_.size()) - run.firstGlyph;
        if (run.glyphCount > 0) runs_.push_back(run);
    }
    width_ = pen;

    // The text's end: the trailing edge of its last character.
    const int last = clusterStart_[std::size_t(n - 1)];
    for (const ClusterBox& box : boxes_)
        if (box.start == last) carets_[std::size_t(n)] = box.rightToLeft ? box.left : box.right;
}

double ShapedLine::offsetForStringIndex(qsizetype index) const {
    const qsizetype i = std::clamp<qsizetype>(index, 0, qsizetype(carets_.size()) - 1);
    return carets_[std::size_t(i)];
}

qsizetype ShapedLine::stringIndexForPosition(double x) const {
    if (boxes_.empty()) return 0;
    x = std::isnan(x) ? 0 : std::clamp(x, -1e300, 1e300);
    // The character under x (the first or last one drawn when x lies off
    // the line), then the caret on the side of its middle that x is on.
    auto it = std::find_if(boxes_.begin(), boxes_.end(),
                           [x](const ClusterBox& box) { return x < box.right; });
    const ClusterBox& box = it == boxes_.end() ? boxes_.back() : *it;
    const bool leftHalf = x < (box.left + box.right) / 2;
    return leftHalf != box.rightToLeft ? box.start : box.end;
}

std::vector<std::pair<double, double>> ShapedLine::rangeExtents(qsizetype from,
                                                                qsizetype to) const {
    std::vector<std::pair<double, double>> spans;
    for (const ClusterBox& box : boxes_) {
        if (box.start >= to || box.end <= from) continue;
        if (!spans.empty() && box.left <= spans.back().second + 1e-9)
            spans.back().second = std::max(spans.back().second, box.right);
        else
            spans.emplace_back(box.left, box.right);
    }
    return spans;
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
