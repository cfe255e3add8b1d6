/*
 * Loads a font face from raw input bytes, then walks its metrics, its first glyph outlines and one
 * shaped line. fontFace() drives the whole chain and hands each outline to checkPath(). Nothing is
 * kept between inputs, and a bad number leaves as an exception from Require.h.
 */
#pragma once
// Font faces from any bytes: a face loads or is refused; a loaded face gives
// finite metrics, outlines and a shaped line with finite carets.

#include "Require.h"

#include "text/FontFace.h"
#include "text/ShapedLine.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace kestrova::fuzz {

inline void checkPath(const Path& path, const char* what) {
    // A path with a null box has no extent to check.
    const Rect box = path.pathBoundingBox();
    if (box.isNull()) return;
    requireFinite(box.minX(), what);
    requireFinite(box.maxY(), what);
}

inline void fontFace(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const FontFacePtr face = FontFace::fromData(bytes);
    if (!face) return;
    require(face->unitsPerEm() > 0 && face->glyphCount() > 0, "a loaded face has no glyphs");
    requireFinite(face->ascent(), "ascent");
    requireFinite(face->descent(), "descent");
    requireFinite(face->leading(), "leading");
    (void)face->familyName();
    (void)face->styleName();
    // The cap bounds the work per input: a face of 200 glyphs has 0 to 63 checked, one of 10 has
    // all ten.
    const int glyphs = std::min(face->glyphCount(), 64);
    for (int g = 0; g < glyphs; ++g) {
        requireFinite(face->advance(std::uint32_t(g)), "advance");
        checkPath(face->glyphPath(std::uint32_t(g), 0.01), "glyph outline");
    }
    ShapedLine::Style style;
    style.font = std::make_shared<const SizedFont>(face, 12);
    style.tracking = 0.5;
    const ShapedLine line(QStringLiteral("Hi fi \u05e9\u05dc\u05d5\u05dd 12 \u0645\u0631\u062d"),
                          style);
    requireFinite(line.typographicWidth(), "line width");
    // The end is included because a text of n units has n + 1 caret positions: "Hi" has 0, 1 and
    // 2.
    for (qsizetype i = 0; i <= line.text().size(); ++i)
        requireFinite(line.offsetForStringIndex(i), "caret");
    for (const ShapedLine::Glyph& g : line.glyphs()) {
        requireFinite(g.x, "glyph x");
        requireFinite(g.y, "glyph y");
    }
}

} // namespace kestrova::fuzz
