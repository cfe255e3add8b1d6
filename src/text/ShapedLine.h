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
// - Directions follow the Unicode bidirectional algorithm (FriBidi): the
//   line's direction is that of its first strong character (left to right
//   when it has none), each run of one embedding level is shaped in its own
//   direction, and runs are laid out in visual order. Carets, hit testing
//   and range extents follow that visual order.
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
    // True when the line as a whole runs right to left (its first strong
    // character is right-to-left).
    bool isRightToLeft() const { return rightToLeft_; }

    // The caret position of a string index: the leading edge of the
    // character there (the right edge for a right-to-left character); for
    // the text's length the trailing edge of the last character. Indices inside a grapheme cluster
    // give the cluster's caret; indices inside a ligature are spread evenly
    // over it. Clamped to 0…length.
    double offsetForStringIndex(qsizetype index) const;
    // The caret index for x: the grapheme cluster drawn under x (the first
    // or last one drawn when x lies off the line), then its start when x is
    // on its leading half, else its end. A grapheme boundary from 0 to the
    // length; 0 for an empty line. NaN counts as 0.
    qsizetype stringIndexForPosition(double x) const;
    // The horizontal extents covered by the grapheme clusters that overlap
    // the units from…to, left to right, touching ones merged. More than one
    // when the range crosses a change of direction.
    std::vector<std::pair<double, double>> rangeExtents(qsizetype from, qsizetype to) const;

    // The grapheme cluster holding a unit: start and length; an empty range
    // at the text's length for indices outside the text.
    std::pair<int, int> clusterAt(qsizetype index) const;

private:
    // A grapheme cluster as drawn: its units and horizontal extent.
    struct ClusterBox {
        int start = 0;
        int end = 0;
        double left = 0;
        double right = 0;
        bool rightToLeft = false;
    };

    void resolveLevels(std::vector<int>& unitLevel);
    void shapeRuns(const Style& style, const std::vector<double>& space);

    QString text_;
    std::vector<Run> runs_;
    std::vector<Glyph> glyphs_;
    // For every unit: the start of its grapheme cluster.
    std::vector<int> clusterStart_;
    // Caret offsets for indices 0…length.
    std::vector<double> carets_;
    // Every grapheme cluster, left to right as drawn.
    std::vector<ClusterBox> boxes_;
    double width_ = 0;
    bool rightToLeft_ = false;
};

using ShapedLinePtr = std::shared_ptr<const ShapedLine>;

} // namespace kestrova
