/*
 * Turns the bytes of a font file into an immutable face that FreeType and HarfBuzz both read from
 * one shared buffer. Loading checks the table directory, opens both libraries on the bytes and
 * fills in the metrics, measuring glyph outlines where the font states no heights. After that,
 * character lookup, advances and glyph names go to HarfBuzz without a lock, while outlines, raw
 * tables and the PostScript name go through the FreeType face under its mutex. A load that fails
 * at some step returns null, and the destructor releases what had been created by then.
 */
#include "text/FontFace.h"

#include <QFile>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <hb-ot.h>
#include <hb.h>

#include <cmath>
#include <optional>

namespace kestrova {

namespace {

// FreeType calls back with coordinates in font units (the glyph is loaded
// unscaled); the sink scales them and flips y.
struct OutlineWalker {
    PathBuilder builder;
    // Points per font unit. It has no default, so it must be set before FreeType starts calling
    // back.
    double scale;
    // FreeType reports no end of a contour, so this tells moveTo that one is still to be closed.
    bool open = false;

    // At scale 0.01 the font point (500, 700) becomes (5, -7).
    Point map(const FT_Vector* v) const { return {double(v->x) * scale, -double(v->y) * scale}; }

    // Returning 0 lets FreeType go on; any other value would stop the walk and leave glyphPath
    // with an empty result.
    static int moveTo(const FT_Vector* to, void* user) {
        auto* w = static_cast<OutlineWalker*>(user);
        if (w->open) w->builder.close();
        w->builder.moveTo(w->map(to));
        w->open = true;
        return 0;
    }
    static int lineTo(const FT_Vector* to, void* user) {
        auto* w = static_cast<OutlineWalker*>(user);
        w->builder.lineTo(w->map(to));
        return 0;
    }
    static int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        auto* w = static_cast<OutlineWalker*>(user);
        w->builder.quadTo(w->map(control), w->map(to));
        return 0;
    }
    static int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* w = static_cast<OutlineWalker*>(user);
        w->builder.cubicTo(w->map(c1), w->map(c2), w->map(to));
        return 0;
    }
};

// The bytes are read as UTF-8, and a null pointer, FreeType's answer for a name the font lacks,
// becomes an empty string.
QString fromLatin1OrEmpty(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}

// FreeType opens an sfnt whose tables run past the end of the data and only
// fails later, glyph by glyph. A font cut short (a broken download or cache
// file) must not load, so every table of the face must lie inside the data.
bool sfntTablesInside(const QByteArray& bytes, int index) {
    const auto size = quint64(bytes.size());
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    // Reads a big-endian 32-bit number, or nothing when it would run past the end. Offsets are 64
    // bits wide, so the sums below cannot wrap.
    auto u32 = [&](quint64 at) -> std::optional<quint64> {
        if (at + 4 > size) return std::nullopt;
        return quint64(p[at]) << 24 | quint64(p[at + 1]) << 16 | quint64(p[at + 2]) << 8 |
               quint64(p[at + 3]);
    };
    const std::optional<quint64> tag = u32(0);
    if (!tag) return false;
    // A plain sfnt has its table directory at byte 0. A collection lists one directory offset per
    // face from byte 12 on, so face 2 finds its own at byte 20.
    quint64 directory = 0;
    if (*tag == FontFace::tag("ttcf")) {
        const std::optional<quint64> count = u32(8);
        if (!count || quint64(index) >= *count) return false;
        const std::optional<quint64> offset = u32(12 + 4 * quint64(index));
        if (!offset) return false;
        directory = *offset;
    } else if (*tag != 0x00010000 && *tag != FontFace::tag("OTTO") &&
               *tag != FontFace::tag("true")) {
        // Not a plain sfnt (e.g. WOFF): FreeType checks those while
        // unpacking them.
        return true;
    }
    if (directory + 12 > size) return false;
    const quint64 tables = quint64(p[directory + 4]) << 8 | p[directory + 5];
    for (quint64 i = 0; i < tables; ++i) {
        // Records of 16 bytes follow the 12-byte header. With the directory at 0, record 2 starts
        // at byte 44, its table offset at 52 and its table length at 56.
        const quint64 record = directory + 12 + 16 * i;
        const std::optional<quint64> offset = u32(record + 8);
        const std::optional<quint64> length = u32(record + 12);
        if (!offset || !length || *offset + *length > size) return false;
    }
    return true;
}

} // namespace

FontFacePtr FontFace::fromData(const QByteArray& bytes, int index) {
    if (bytes.isEmpty() || index < 0 || !sfntTablesInside(bytes, index)) return nullptr;
    // From here on an early return can leave the work half done: the destructor skips whatever is
    // still null.
    std::shared_ptr<FontFace> face(new FontFace);
    // The FreeType and HarfBuzz faces read the bytes in place; the QByteArray
    // held by the face keeps them alive and unchanged.
    face->data_ = bytes;
    face->data_.detach();
    if (FT_Init_FreeType(&face->ftLibrary_) != 0) return nullptr;
    const auto* base = reinterpret_cast<const FT_Byte*>(face->data_.constData());
    if (FT_New_Memory_Face(face->ftLibrary_, base, FT_Long(face->data_.size()), FT_Long(index),
                           &face->ftFace_) != 0) {
        // Nulled so that the destructor does not release a face that was never opened.
        face->ftFace_ = nullptr;
        return nullptr;
    }
    FT_Face ft = face->ftFace_;
    // Bitmap-only fonts have no outlines to give, and SizedFont divides by the units per em, so
    // zero must not get through.
    if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0 || ft->num_glyphs <= 0) return nullptr;
    face->unitsPerEm_ = ft->units_per_EM;
    face->glyphCount_ = int(ft->num_glyphs);

    // The blob only points at data_ and copies nothing. The HarfBuzz face keeps its own reference,
    // so ours can be dropped right after.
    hb_blob_t* blob = hb_blob_create(face->data_.constData(), unsigned(face->data_.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    face->hbFace_ = hb_face_create(blob, unsigned(index));
    hb_blob_destroy(blob);
    // HarfBuzz answers unreadable data with an empty face, not with null, so the glyph count is
    // what shows a failure.
    if (hb_face_get_glyph_count(face->hbFace_) == 0) return nullptr;
    hb_face_make_immutable(face->hbFace_);
    face->hbFont_ = hb_font_create(face->hbFace_);
    // One HarfBuzz unit is one font unit, so advances need no conversion until SizedFont scales
    // them.
    hb_font_set_scale(face->hbFont_, face->unitsPerEm_, face->unitsPerEm_);
    hb_font_make_immutable(face->hbFont_);

    // Vertical metrics: hhea first, as the layout of lines expects; OS/2
    // typo values or the bounding box for fonts with an empty hhea.
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
    // FreeType marks a missing OS/2 table with version 0xFFFF, hence the test wherever os2 is
    // read.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    if (hhea && (hhea->Ascender != 0 || hhea->Descender != 0)) {
        face->ascent_ = hhea->Ascender;
        // Fonts store the descender as a negative number: -200 becomes a descent of 200.
        face->descent_ = -double(hhea->Descender);
        face->leading_ = hhea->Line_Gap;
    } else if (os2 && os2->version != 0xFFFF &&
               (os2->sTypoAscender != 0 || os2->sTypoDescender != 0)) {
        face->ascent_ = os2->sTypoAscender;
        face->descent_ = -double(os2->sTypoDescender);
        face->leading_ = os2->sTypoLineGap;
    } else {
        face->ascent_ = ft->bbox.yMax;
        face->descent_ = -double(ft->bbox.yMin);
        face->leading_ = 0;
    }
    // A negative gap would pull lines closer together than ascent plus descent.
    if (face->leading_ < 0) face->leading_ = 0;
    if (os2 && os2->version != 0xFFFF && os2->version >= 2) {
        face->capHeight_ = os2->sCapHeight;
        face->xHeight_ = os2->sxHeight;
    }
    // Older OS/2 tables carry no cap or x height: measure H and x instead.
    auto heightOf = [&](char32_t c, double fallback) {
        // Scale 1 keeps font units. The path is y-down, so an H 700 units tall has its top at
        // -700, hence the minus sign.
        const Rect box = face->glyphPath(face->glyphForCodePoint(c), 1).pathBoundingBox();
        return box.isNull() ? fallback : -box.minY();
    };
    // Measuring needs both library faces and the glyph count, and the fallback needs the ascent,
    // so this comes last. With an ascent of 1000 and no outline, the cap height is 700 and the x
    // height 500.
    if (face->capHeight_ <= 0) face->capHeight_ = heightOf(U'H', face->ascent_ * 0.7);
    if (face->xHeight_ <= 0) face->xHeight_ = heightOf(U'x', face->ascent_ * 0.5);
    return face;
}

FontFacePtr FontFace::fromFile(const QString& path, int index) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    return fromData(file.readAll(), index);
}

// Dependents go first: the font before its face, and the FreeType face before its library, which
// would otherwise free the face itself. data_ is destroyed after this body, so the bytes outlive
// their readers.
FontFace::~FontFace() {
    if (hbFont_) hb_font_destroy(hbFont_);
    if (hbFace_) hb_face_destroy(hbFace_);
    if (ftFace_) FT_Done_Face(ftFace_);
    if (ftLibrary_) FT_Done_FreeType(ftLibrary_);
}

QString FontFace::familyName() const {
    return fromLatin1OrEmpty(ftFace_->family_name);
}

QString FontFace::styleName() const {
    return fromLatin1OrEmpty(ftFace_->style_name);
}

QString FontFace::postScriptName() const {
    auto lock = lockFreeType();
    return fromLatin1OrEmpty(FT_Get_Postscript_Name(ftFace_));
}

std::uint32_t FontFace::glyphForCodePoint(char32_t codePoint) const {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(hbFont_, hb_codepoint_t(codePoint), &glyph)) return 0;
    return glyph;
}

double FontFace::advance(std::uint32_t glyph) const {
    if (glyph >= std::uint32_t(glyphCount_)) return 0;
    return hb_font_get_glyph_h_advance(hbFont_, glyph);
}

QString FontFace::glyphName(std::uint32_t glyph) const {
    char name[128] = {};
    if (!hb_font_get_glyph_name(hbFont_, glyph, name, sizeof name)) return {};
    return QString::fromUtf8(name);
}

Path FontFace::glyphPath(std::uint32_t glyph, double scale) const {
    if (glyph >= std::uint32_t(glyphCount_) || !std::isfinite(scale)) return {};
    // The face has a single glyph slot that each load overwrites, so the lock must last until the
    // outline has been walked.
    auto lock = lockFreeType();
    if (FT_Load_Glyph(ftFace_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) !=
            0 ||
        ftFace_->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return {};
    // Zeroed shift and delta make FreeType pass the coordinates on unaltered.
    FT_Outline_Funcs funcs{};
    funcs.move_to = &OutlineWalker::moveTo;
    funcs.line_to = &OutlineWalker::lineTo;
    funcs.conic_to = &OutlineWalker::conicTo;
    funcs.cubic_to = &OutlineWalker::cubicTo;
    OutlineWalker walker;
    walker.scale = scale;
    if (FT_Outline_Decompose(&ftFace_->glyph->outline, &funcs, &walker) != 0) return {};
    // No moveTo follows the last contour, so it is closed here.
    if (walker.open) walker.builder.close();
    return walker.builder.path;
}

QByteArray FontFace::table(std::uint32_t tag) const {
    auto lock = lockFreeType();
    FT_ULong length = 0;
    // With no buffer FreeType only reports the table's length; the second call fills a buffer of
    // that size.
    if (FT_Load_Sfnt_Table(ftFace_, tag, 0, nullptr, &length) != 0 || length == 0) return {};
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    if (FT_Load_Sfnt_Table(ftFace_, tag, 0, reinterpret_cast<FT_Byte*>(bytes.data()), &length) != 0)
        return {};
    return bytes;
}

// The scale is taken from the member, as the parameter has been moved from by then. The face must
// not be null. Size 12 at 1000 units per em gives 0.012.
SizedFont::SizedFont(FontFacePtr face, double size)
    : face_(std::move(face)), size_(size), scale_(size / face_->unitsPerEm()) {}

} // namespace kestrova
