#pragma once
// One line of text shaped into positioned glyphs: the typographic line that
// text layout draws, outlines and edits with.
//
// Shaping is HarfBuzz's, with these rules:
// - The font's own pair kerning is off: spacing between letters is exactly
//   the glyph advances plus the line's extra spacing, so the kerning a user
//   sets is the only kerning there is.
// - Extra spacing is given per grapheme cluster (a base character with its
//   combining marks, a surrogate pair, an emoji sequence): the cluster's
//   extra space is added once, after the cluster, never between a letter and
//   its marks. A line with any non-zero extra space is shaped without
//   optional ligatures, so every letter stays a glyph of its own.
// - Characters the line's font has no glyph for are shaped with the first
//   fallback face that has them; characters no face has keep the line
//   font's missing glyph.
// - Control characters (carriage return, tab…) take no space and draw
//   nothing.
// - Runs of right-to-left letters (Hebrew, Arabic) are shaped right to left
//   in place; the line itself runs left to right (no reordering of runs).
//
// Positions are in points from the line's origin on the baseline, x to the
// right and y up (as fonts measure); string indices are UTF-16 code units of
// the line's text.

#include "text/FontFace.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace kestrova {

class ShapedLine {
public:
    struct Glyph {
        std::uint32_t id = 0;
        // Origin of the glyph relative to the line origin, y up.
        double x = 0;
        double y = 0;
        // The font's advance, without extra space (0 for invisible glyphs).
        double advance = 0;
        // First UTF-16 unit of the text the glyph belongs to.
        int stringIndex = 0;
        // False for glyphs that draw nothing (control characters).
        bool visible = true;
    };

    struct Run {
        // The run's font: the line font or a fallback face at the same size.
        SizedFontPtr font;
        int firstGlyph = 0;
        int glyphCount = 0;
        bool rightToLeft = false;
    };

    struct Style {
        // The line's font; null shapes nothing (every character takes only
        // its extra space).
        SizedFontPtr font;
        // Fonts asked, in order, for characters the font lacks (at the
        // font's size).
        std::vector<SizedFontPtr> fallbacks;
        // Extra space after every grapheme cluster, in points.
        double tracking = 0;
        // Line-relative unit index → extra space in points that replaces the
        // tracking of the grapheme cluster holding that unit. When several
        // indices fall into one cluster, the last one wins.
        std::map<int, double> clusterSpace;
    };

    ShapedLine(const QString& text, const Style& style);

    const QString& text() const { return text_; }
    const std::vector<Run>& runs() const { return runs_; }
    const std::vector<Glyph>& glyphs() const { return glyphs_; }

    // Sum of all advances, extra space included.
    double typographicWidth() const { return width_; }

    // The caret position of a string index: the leading edge of the
    // character there (the right edge for a right-to-left character), the
    // line's end for the text's length. Indices inside a grapheme cluster
    // give the cluster's caret; indices inside a ligature are spread evenly
    // over it. Clamped to 0…length.
    double offsetForStringIndex(qsizetype index) const;
    // The caret index nearest to x: a grapheme boundary from 0 to the
    // length; 0 for an empty line. NaN counts as 0.
    qsizetype stringIndexForPosition(double x) const;

    // The grapheme cluster holding a unit: start and length; an empty range
    // at the text's length for indices outside the text.
    std::pair<int, int> clusterAt(qsizetype index) const;

private:
    void shapeRuns(const Style& style, const std::vector<double>& space);

    QString text_;
    std::vector<Run> runs_;
    std::vector<Glyph> glyphs_;
    // For every unit: the start of its grapheme cluster.
    std::vector<int> clusterStart_;
    // Caret offsets for indices 0…length.
    std::vector<double> carets_;
    double width_ = 0;
};

using ShapedLinePtr = std::shared_ptr<const ShapedLine>;

} // namespace kestrova
