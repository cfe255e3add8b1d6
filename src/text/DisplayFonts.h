#pragma once
// The builder of the shipped display-font folder and the font-file writer it
// uses. The builder runs only in the command-line mode "--make-display-fonts".
//
// Source folder: "catalog.json", an object {"families": [...]} whose entries
// each hold "name", "file", "weight" (integer) and "source"; the font files
// live in "fonts" beside it. Output folder: one plain sfnt file per entry,
// named after the source file with the extension ".ttf", and "catalog.json",
// a JSON array of `Entry` objects (the display-font catalogue the font store
// reads at launch).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <optional>

namespace kestrova::DisplayFonts {

// One family of the display-font catalogue.
struct Entry {
    QString name;
    QString file;
    std::int64_t weight = 400;
    QString source;

    bool operator==(const Entry&) const = default;
};

// A failure of the build. Conversion failures carry domain "Kestrova",
// code 1 and the description "cannot convert " + the source entry's file.
struct Error {
    QString domain;
    int code = 0;
    QString description;
};

// One font table: its four-byte tag read as a big-endian number, and bytes.
struct Table {
    std::uint32_t tag = 0;
    QByteArray bytes;
};

// Fonts with this many tables or more are refused: the directory's 16-bit
// searchRange no longer holds 16 × the largest power of two below the count.
inline constexpr int maxTables = 4096;
// Largest font file written or read by the builder.
inline constexpr std::int64_t maxFontBytes = 64 * 1024 * 1024;

// Builds the display-font folder `to` from the source folder `from`. Names
// that equal (ignoring case) a web family of the font store get " Display"
// appended. Stops at the first failure; "catalog.json" is written only when
// every font succeeded. A source file name that is not a plain file name
// inside "fonts", or two entries that would write the same output file, fail
// before anything is written.
std::optional<Error> make(const QString& from, const QString& to);
// The same with the web family names given by the caller.
std::optional<Error> make(const QString& from, const QString& to, const QStringList& webFamilies);

// The font file of the given tables: a plain single-font sfnt with tables in
// ascending tag order, each padded to 4 bytes, valid table checksums and the
// "head" checksum adjustment. None for no tables, `maxTables` or more, or a
// file that would exceed `maxFontBytes`. Tags are expected to be distinct.
std::optional<QByteArray> sfnt(QList<Table> tables);
// The font file rebuilt from every table a loaded face exposes (first table
// of each tag). None when the face is not an sfnt font or exposes no table.
std::optional<QByteArray> sfnt(FT_Face face);

// The OpenType table checksum: the bytes padded with zeros to a multiple of
// four, summed as big-endian 32-bit words modulo 2^32.
std::uint32_t tableChecksum(const QByteArray& bytes);

// The display-font catalogue as written by `make`: a pretty-printed JSON
// array, keys of each object in alphabetical order.
QByteArray encodeCatalog(const QList<Entry>& entries);

} // namespace kestrova::DisplayFonts
