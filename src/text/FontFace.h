#pragma once
// One font face loaded from bytes (a font file or a download), never
// installed system-wide. It carries a HarfBuzz face and font for shaping and a
// FreeType face for unhinted outlines and table access. Faces are immutable
// after loading and shared by pointer; the font store caches them.
//
// Units: every metric and advance below is in font units (y up, as the font
// stores them); SizedFont converts to points. Outlines come out y-down.

#include "platform/Path.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

struct hb_face_t;
struct hb_font_t;
struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace kestrova {

class FontFace;
using FontFacePtr = std::shared_ptr<const FontFace>;

class FontFace {
public:
    // The face at `index` of the bytes (a collection may hold several), or
    // null when the bytes are no font FreeType and HarfBuzz can read, or the
    // font has no glyphs or no units per em.
    static FontFacePtr fromData(const QByteArray& bytes, int index = 0);
    // The same from a whole file; null when it cannot be read.
    static FontFacePtr fromFile(const QString& path, int index = 0);

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // The font file's bytes exactly as loaded.
    const QByteArray& data() const { return data_; }

    QString familyName() const;
    QString styleName() const;
    QString postScriptName() const;

    int unitsPerEm() const { return unitsPerEm_; }
    int glyphCount() const { return glyphCount_; }

    // Vertical metrics in font units: ascent above the baseline (positive),
    // descent below it (positive), and the line gap. Taken from hhea; when
    // hhea gives no ascent and descent, from OS/2 typo values, else from the
    // font's bounding box.
    double ascent() const { return ascent_; }
    double descent() const { return descent_; }
    double leading() const { return leading_; }
    double capHeight() const { return capHeight_; }
    double xHeight() const { return xHeight_; }

    // Glyph of a Unicode code point; 0 (the missing glyph) when none.
    std::uint32_t glyphForCodePoint(char32_t codePoint) const;
    // Horizontal advance of a glyph in font units (hmtx, unhinted).
    double advance(std::uint32_t glyph) const;
    // Glyph name from the font's post or CFF table; empty when none.
    QString glyphName(std::uint32_t glyph) const;

    // Unhinted outline of a glyph, scaled by `scale` (points per font unit)
    // and flipped into y-down coordinates with the origin on the baseline.
    // Empty for a blank glyph or a glyph id out of range.
    Path glyphPath(std::uint32_t glyph, double scale) const;

    // The raw bytes of an sfnt table (e.g. 'OS/2', 'name'); empty when the
    // font has no such table. Tag as four characters, e.g. tag("kern").
    QByteArray table(std::uint32_t tag) const;
    static constexpr std::uint32_t tag(const char (&t)[5]) {
        return std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
               std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint32_t(std::uint8_t(t[3]));
    }

    // For shaping: the HarfBuzz face, and a font on it scaled to font units
    // (positions come out in font units). Shaping with the font does not
    // change it; callers must not change its settings.
    hb_face_t* hbFace() const { return hbFace_; }
    hb_font_t* hbFont() const { return hbFont_; }
    // The FreeType face, for callers that need more than the above. FreeType
    // faces are not thread-safe: hold lockFreeType() while using it.
    FT_FaceRec_* ftFace() const { return ftFace_; }
    std::unique_lock<std::mutex> lockFreeType() const { return std::unique_lock(mutex_); }

private:
    FontFace() = default;

    QByteArray data_;
    FT_LibraryRec_* ftLibrary_ = nullptr;
    FT_FaceRec_* ftFace_ = nullptr;
    hb_face_t* hbFace_ = nullptr;
    hb_font_t* hbFont_ = nullptr;
    int unitsPerEm_ = 0;
    int glyphCount_ = 0;
    double ascent_ = 0;
    double descent_ = 0;
    double leading_ = 0;
    double capHeight_ = 0;
    double xHeight_ = 0;
    mutable std::mutex mutex_;
};

// A face at a size in points: what text layout asks the font store for.
class SizedFont {
public:
    SizedFont(FontFacePtr face, double size);

    const FontFace& face() const { return *face_; }
    const FontFacePtr& facePtr() const { return face_; }
    double size() const { return size_; }
    // Points per font unit.
    double scale() const { return scale_; }

    double ascent() const { return face_->ascent() * scale_; }
    double descent() const { return face_->descent() * scale_; }
    double leading() const { return face_->leading() * scale_; }
    double advance(std::uint32_t glyph) const { return face_->advance(glyph) * scale_; }
    Path glyphPath(std::uint32_t glyph) const { return face_->glyphPath(glyph, scale_); }

private:
    FontFacePtr face_;
    double size_;
    double scale_;
};

using SizedFontPtr = std::shared_ptr<const SizedFont>;

} // namespace kestrova
