#pragma once
// A text item laid out: its lines with their shaped glyphs and positions, the
// outline of every glyph, the text box and the caret queries of text
// editing. A layout is built whole from one TextSpec and never changes; keep
// it behind a TextLayoutPtr and build a new one when the TextSpec changes or
// fonts arrive (a layout made with the stand-in font keeps it).
//
// Coordinates: origin at the top-left corner of the text box, x to the
// right, y down. Line i fills the band i·lineAdvance … (i+1)·lineAdvance; the
// text box is (0, 0, width, height). Every character index counts UTF-16
// code units of the whole string, line feeds included.
//
// Units of the TextSpec: size in points; tracking in hundredths of the size;
// lineHeight a multiple of the size; kerning values in thousandths of the
// size, key j naming the gap between characters j−1 and j.
//
// Typography decided here (see ShapedLine for the shaping rules):
// - The font's own pair kerning does not apply; tracking and the TextSpec's
//   kerning are the only spacing added to the glyph advances.
// - Ascent and descent are the layout font's (FontFace: hhea, else OS/2
//   typo values, else the bounding box); fallback faces for missing
//   characters sit on the same baseline and do not change the line.
// - Tracking and kerning are carried by whole grapheme clusters.
// - A font that is not available is replaced by the "Helvetica" stand-in of
//   FallbackFonts, and `loaded` is false.
//
// Bad input gives a valid layout with finite coordinates: a size that is not
// finite or is negative counts as 0 and sizes are capped at 100,000 points;
// tracking, line height and kerning values that are not finite count as 0;
// extra spacing is capped so that sums stay finite.

#include "text/ShapedLine.h"

#include "model/TextSpec.h"
#include "platform/Path.h"
#include "platform/Point.h"
#include "platform/Rect.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace kestrova {

class FontStore;

// A range of UTF-16 code units: start and length.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

class TextLayout {
public:
    struct Line {
        // The line's characters in the whole string; the line feed that
        // ends the line belongs to no line.
        TextRange range;
        // The shaped line of the line's text (string indices relative to
        // range.location, x from the line's start, y up from the baseline).
        ShapedLinePtr ctLine;
        // Offset of the line's start from the layout's left edge
        // (alignment within the widest line).
        double x = 0;
        // Top of the line's band and its baseline.
        double top = 0;
        double baseline = 0;
        // The line's width, never negative: glyph advances plus spacing,
        // without the tracking after the last character.
        double width = 0;
    };

    struct GlyphOutline {
        // The grapheme cluster the glyph stands for (empty when none).
        QString text;
        // The outline in layout coordinates.
        Path path;
    };

    // Lays out with the shared font store.
    explicit TextLayout(const TextSpec& textSpec);
    // Lays out with the given store (tests, tools).
    TextLayout(const TextSpec& textSpec, FontStore& store);

    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    const TextSpec& textSpec() const { return spec_; }
    // One entry per line, top to bottom; never empty.
    const std::vector<Line>& lines() const { return lines_; }
    // Every glyph outline of every line, in layout coordinates.
    const Path& path() const { return path_; }
    // One entry per glyph whose outline is not empty, in line, run and glyph
    // order.
    const QList<GlyphOutline>& glyphs() const { return glyphs_; }
    // The widest line's width (0 when every line is empty).
    double width() const { return width_; }
    // Number of lines × lineAdvance.
    double height() const { return height_; }
    // Distance from one line's top to the next: max(size × lineHeight, 1).
    double lineAdvance() const { return lineAdvance_; }
    // True when the TextSpec's own font was available; false when the stand-in
    // font was used.
    bool loaded() const { return loaded_; }
    // The layout font's ascent and descent in points (positive).
    double ascent() const { return ascent_; }
    double descent() const { return descent_; }

    // The character index nearest to a point: the line under y (clamped to
    // the first and last line), then the caret index nearest to x in it,
    // from the line's start to its end.
    qsizetype index(Point p) const;
    // The first line whose range ends at or after the index; the last line
    // when none does. An index on a line feed belongs to the line it ends.
    int lineIndex(qsizetype index) const;
    // The highlight rectangles of a range, in line order: on each line it
    // touches, the extent of its characters there as drawn (one rectangle,
    // or one per visual piece where the range crosses a change of
    // direction), 0.3 × size more at the line's end when the range goes on
    // past it, each at least 1 wide and the line's band high. An empty range
    // gives none.
    QList<Rect> selectionRects(TextRange range) const;

    // The caret's x in layout coordinates for a string index, on the line
    // lineIndex(index) (clamped to that line's characters).
    double caretOffset(qsizetype index) const;
    // The string index nearest to x on one line (line clamped to the
    // existing lines): from the line's start to its end.
    qsizetype indexOnLine(int line, double x) const;

private:
    void build(FontStore& store);

    TextSpec spec_;
    std::vector<Line> lines_;
    Path path_;
    QList<GlyphOutline> glyphs_;
    double width_ = 0;
    double height_ = 0;
    double lineAdvance_ = 1;
    bool loaded_ = false;
    double ascent_ = 0;
    double descent_ = 0;
    double size_ = 0;
};

using TextLayoutPtr = std::shared_ptr<const TextLayout>;

} // namespace kestrova
