#pragma once
// Reading and building raw font files in tests: the sfnt table directory, a
// WOFF container around plain tables, and glyph outlines through FreeType.

#include "text/DisplayFonts.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrova::testing {

inline std::uint32_t be32(const QByteArray& b, qsizetype at) {
    auto p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           p[3];
}

inline std::uint16_t be16(const QByteArray& b, qsizetype at) {
    auto p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return std::uint16_t((p[0] << 8) | p[1]);
}

inline void put32(QByteArray& b, std::uint32_t v) {
    b.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

inline void put16(QByteArray& b, std::uint16_t v) {
    b.append(char(v >> 8)).append(char(v));
}

inline std::uint32_t tag(const char* t) {
    return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
           (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint8_t(t[3]);
}

struct Record {
    std::uint32_t tag, checksum, offset, length;
};

// The table records of a plain sfnt file, as written.
inline std::vector<Record> records(const QByteArray& file) {
    std::vector<Record> out;
    const int n = be16(file, 4);
    for (int i = 0; i < n; ++i) {
        const qsizetype at = 12 + 16 * i;
        out.push_back(
            {be32(file, at), be32(file, at + 4), be32(file, at + 8), be32(file, at + 12)});
    }
    return out;
}

// The tables of a plain sfnt file, in directory order.
inline QList<DisplayFonts::Table> tablesOf(const QByteArray& file) {
    QList<DisplayFonts::Table> out;
    for (const Record& r : records(file))
        out.append({r.tag, file.mid(r.offset, r.length)});
    return out;
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString fixture(const char* name) {
    return QStringLiteral(KESTROVA_FIXTURES_DIR "/fonts/") + QLatin1String(name);
}

// A WOFF 1.0 file holding the tables of a plain sfnt file uncompressed.
inline QByteArray woffOf(const QByteArray& sfntFile) {
    const std::vector<Record> recs = records(sfntFile);
    const auto n = std::uint16_t(recs.size());
    std::uint32_t sfntSize = 12 + 16 * n;
    for (const Record& r : recs)
        sfntSize += (r.length + 3) / 4 * 4;
    QByteArray data;
    QByteArray directory;
    const std::uint32_t dataStart = 44 + 20 * n;
    for (const Record& r : recs) {
        put32(directory, r.tag);
        put32(directory, dataStart + std::uint32_t(data.size()));
        put32(directory, r.length);
        put32(directory, r.length);
        put32(directory, r.checksum);
        data.append(sfntFile.mid(r.offset, r.length));
        data.append((4 - data.size() % 4) % 4, '\0');
    }
    QByteArray out;
    put32(out, tag("wOFF"));
    put32(out, be32(sfntFile, 0));
    put32(out, dataStart + std::uint32_t(data.size()));
    put16(out, n);
    put16(out, 0);
    put32(out, sfntSize);
    put16(out, 1);
    put16(out, 0);
    for (int i = 0; i < 5; ++i)
        put32(out, 0); // no metadata, no private data
    return out + directory + data;
}

// A plain sfnt file of the given tables as given: no sorting, no checksums,
// the table count stored modulo 2^16.
inline QByteArray rawSfnt(const QList<DisplayFonts::Table>& tables, std::uint32_t version) {
    const auto n = std::uint32_t(tables.size());
    QByteArray head, data;
    put32(head, version);
    put16(head, std::uint16_t(n));
    put16(head, 0);
    put16(head, 0);
    put16(head, 0);
    for (const auto& t : tables) {
        put32(head, t.tag);
        put32(head, 0);
        put32(head, 12 + 16 * n + std::uint32_t(data.size()));
        put32(head, std::uint32_t(t.bytes.size()));
        data.append(t.bytes);
        data.append((4 - data.size() % 4) % 4, '\0');
    }
    return head + data;
}

// A one-glyph BDF bitmap font: a font FreeType loads that has no sfnt tables.
inline QByteArray bitmapFont() {
    QByteArray out = "STARTFONT 2.1\n"
                     "FONT -test-bitmap-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
                     "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\n"
                     "STARTPROPERTIES 2\nFONT_ASCENT 8\nFONT_DESCENT 0\nENDPROPERTIES\n"
                     "CHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\n"
                     "BBX 8 8 0 0\nBITMAP\n";
    for (int i = 0; i < 8; ++i)
        out += "FF\n";
    return out + "ENDCHAR\nENDFONT\n";
}

struct FreeType {
    FT_Library lib = nullptr;
    FreeType() { FT_Init_FreeType(&lib); }
    ~FreeType() { FT_Done_FreeType(lib); }
    FreeType(const FreeType&) = delete;
    FreeType& operator=(const FreeType&) = delete;
};

struct FaceDone {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceDone>;

// The face reads `bytes` in place: keep them alive while it lives.
inline FacePtr openFace(const FreeType& ft, const QByteArray& bytes) {
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(ft.lib, reinterpret_cast<const FT_Byte*>(bytes.constData()),
                           FT_Long(bytes.size()), 0, &face) != 0)
        return nullptr;
    return FacePtr(face);
}

// A glyph's unhinted outline in font units: points, point flags and contour
// ends, as FreeType gives them.
struct Outline {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> contours;
    FT_Pos advance = 0;

    bool operator==(const Outline& o) const {
        if (points.size() != o.points.size()) return false;
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i].x != o.points[i].x || points[i].y != o.points[i].y) return false;
        return tags == o.tags && contours == o.contours && advance == o.advance;
    }
};

inline std::optional<Outline> outline(FT_Face face, FT_UInt glyph) {
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return std::nullopt;
    const FT_Outline& o = face->glyph->outline;
    Outline out;
    out.points.assign(o.points, o.points + o.n_points);
    out.tags.assign(o.tags, o.tags + o.n_points);
    out.contours.assign(o.contours, o.contours + o.n_contours);
    out.advance = face->glyph->advance.x;
    return out;
}

} // namespace kestrova::testing
