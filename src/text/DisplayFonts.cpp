/*
 * Turns a folder of source fonts into the display-font folder: each font is loaded with FreeType,
 * taken apart into its tables and written again as a plain sfnt file. `make` runs the steps in
 * order: it decodes the catalogue, checks the file names, then reads, checks, rebuilds, test-loads
 * and writes one font after another, and writes the new catalogue last. Rebuilding passes through
 * both `sfnt` overloads: the one for a face gathers the tables, the one for a list lays them out.
 * Failures travel as an optional `Error` whose empty state means success, and the first one ends
 * the run.
 */
#include "text/DisplayFonts.h"
#include "text/FontFace.h"

#include "text/FontFamily.h"
#include "text/FontStore.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <memory>

namespace kestrova::DisplayFonts {

namespace {

// Takes exactly four characters plus the terminator, so a tag of another length does not compile.
// "head" gives 0x68656164. The casts to an unsigned byte keep a negative `char` from spreading its
// sign into the higher bits.
constexpr std::uint32_t tagOf(const char (&t)[5]) {
    return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
           (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

constexpr std::uint32_t headTag = tagOf("head");
// The trailing space is part of the tag, as sfnt tags are always four bytes.
constexpr std::uint32_t cffTag = tagOf("CFF ");

// Reads four bytes at `p` without a bounds check, so the caller must know they exist. Going
// through unsigned bytes makes it independent of alignment and of the machine's byte order.
std::uint32_t readU32(const char* p) {
    auto b = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) |
           std::uint32_t(b[3]);
}

std::uint16_t readU16(const char* p) {
    auto b = reinterpret_cast<const unsigned char*>(p);
    return std::uint16_t((b[0] << 8) | b[1]);
}

void putU32(QByteArray& out, std::uint32_t v) {
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

void putU16(QByteArray& out, std::uint16_t v) {
    out.append(char(v >> 8)).append(char(v));
}

// Overwrites four bytes that must already exist; unlike `putU32` it does not grow the array.
void setU32(QByteArray& out, qsizetype at, std::uint32_t v) {
    out[at] = char(v >> 24);
    out[at + 1] = char(v >> 16);
    out[at + 2] = char(v >> 8);
    out[at + 3] = char(v);
}

struct LibraryDone {
    void operator()(FT_Library lib) const { FT_Done_FreeType(lib); }
};
using Library = std::unique_ptr<FT_LibraryRec_, LibraryDone>;

// A face must be released before the library it came from, so a `Face` has to go out of scope
// ahead of its `Library`.
struct FaceDone {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using Face = std::unique_ptr<FT_FaceRec_, FaceDone>;

Library newLibrary() {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return nullptr;
    return Library(lib);
}

// The face must not outlive `bytes`: FreeType reads from them in place.
Face loadFace(FT_Library lib, const QByteArray& bytes) {
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(bytes.constData()),
                           FT_Long(bytes.size()), 0, &face) != 0)
        return nullptr;
    return Face(face);
}

// A plain sfnt file (not a collection or a web container) must have a table
// directory that fits the file: FreeType quietly drops or clips records that
// point outside it, which would let a broken font through with tables
// missing.
bool directoryFits(const QByteArray& bytes) {
    // Twelve bytes is the sfnt header; the table records of 16 bytes each follow it.
    if (bytes.size() < 12) return true; // FreeType rejects it itself
    const std::uint32_t version = readU32(bytes.constData());
    // Collections and web containers start with other values and have another layout, so they pass
    // here and are left to FreeType.
    if (version != 0x00010000 && version != tagOf("OTTO") && version != tagOf("true")) return true;
    const int count = readU16(bytes.constData() + 4);
    if (count >= maxTables) return false;
    const qint64 size = bytes.size();
    if (12 + 16 * qint64(count) > size) return false;
    // Within a record the offset lies at byte 8 and the length at byte 12, after the tag and the
    // checksum.
    for (int i = 0; i < count; ++i) {
        const char* record = bytes.constData() + 12 + 16 * i;
        const qint64 offset = readU32(record + 8);
        const qint64 length = readU32(record + 12);
        // The offset is tested first, so `size - offset` cannot go negative. In a file of 1000
        // bytes, offset 900 with length 100 fits, and length 101 does not.
        if (offset > size || length > size - offset) return false;
    }
    return true;
}

Error conversionError(const QString& file) {
    return {QStringLiteral("Kestrova"), 1, QStringLiteral("cannot convert ") + file};
}

// Must be called while `device` still holds the failure, since the code and the text are taken
// from it.
Error fileError(const QString& what, const QString& path, const QFileDevice& device) {
    return {QStringLiteral("File"), int(device.error()),
            QStringLiteral("cannot %1 %2: %3")
                .arg(what, QDir::toNativeSeparators(path), device.errorString())};
}

Error formatError(const QString& reason) {
    return {QStringLiteral("JSON"), 0,
            QStringLiteral("catalog.json is not a display-font source catalogue: ") + reason};
}

std::optional<Error> readAll(const QString& path, QByteArray& out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fileError(QStringLiteral("read"), path, file);
    // Read with a bound: the size of a device or pipe is not known ahead.
    // A regular file is read at its own size, so a small font never asks for
    // a buffer of the largest size.
    out = file.read(file.isSequential() ? maxFontBytes + 1
                                        : std::min<qint64>(file.size(), maxFontBytes) + 1);
    // One byte more than the limit was requested, so a result longer than `maxFontBytes` proves
    // the file is too large without reading the rest of it.
    if (file.error() != QFileDevice::NoError) return fileError(QStringLiteral("read"), path, file);
    if (out.size() > maxFontBytes)
        return Error{QStringLiteral("File"), 0,
                     QStringLiteral("cannot read %1: the file is too large")
                         .arg(QDir::toNativeSeparators(path))};
    return std::nullopt;
}

// No file device is at hand here, so the code is always `WriteError` and the detail comes from the
// text `writeAtomically` leaves in `why`.
std::optional<Error> writeAll(const QString& path, const QByteArray& bytes) {
    QString why;
    if (!writeAtomically(path, bytes, why))
        return Error{
            QStringLiteral("File"), int(QFileDevice::WriteError),
            QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), why)};
    return std::nullopt;
}

// The source catalogue decoded strictly: every key present with its type.
std::optional<Error> decodeSource(const QByteArray& bytes, QList<Entry>& out) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) return formatError(parseError.errorString());
    if (!doc.isObject()) return formatError(QStringLiteral("the top level is not an object"));
    const QJsonValue families = doc.object().value(QStringLiteral("families"));
    if (!families.isArray()) return formatError(QStringLiteral("\"families\" is not an array"));
    for (const QJsonValue& value : families.toArray()) {
        if (!value.isObject()) return formatError(QStringLiteral("a family is not an object"));
        const QJsonObject object = value.toObject();
        Entry entry;
        // Pairs each key with the member it fills, so the three strings share one check and one
        // error text.
        for (auto [key, field] : {std::pair{"name", &entry.name}, std::pair{"file", &entry.file},
                                  std::pair{"source", &entry.source}}) {
            const QJsonValue v = object.value(QLatin1String(key));
            if (!v.isString())
                return formatError(
                    QStringLiteral("\"%1\" is missing or not a string").arg(QLatin1String(key)));
            *field = v.toString();
        }
        const QJsonValue weight = object.value(QStringLiteral("weight"));
        // An integral number reads the same whatever default is offered.
        if (!weight.isDouble() || weight.toInteger(0) != weight.toInteger(1))
            return formatError(QStringLiteral("\"weight\" is missing or not an integer"));
        entry.weight = weight.toInteger();
        out.append(entry);
    }
    return std::nullopt;
}

// A file name that stays inside the "fonts" folder.
bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

// Only the last extension is replaced: "a.b.otf" becomes "a.b.ttf". A leading dot does not count
// as one, so ".otf" becomes ".otf.ttf". As the result always ends in ".ttf", no font can overwrite
// "catalog.json".
QString outputName(const QString& file) {
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? file.left(dot) : file) + QStringLiteral(".ttf");
}

// Works on the UTF-8 bytes, so characters outside ASCII are copied unescaped. This is enough
// because the bytes of a multi-byte character are all 0x80 or higher and never match a case below.
void appendJsonString(QByteArray& out, const QString& s) {
    out.append('"');
    for (const char c : s.toUtf8()) {
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '/':
            out.append("\\/");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (std::uint8_t(c) < 0x20)
                out.append(QStringLiteral("\\u%1")
                               .arg(int(std::uint8_t(c)), 4, 16, QLatin1Char('0'))
                               .toLatin1());
            else
                out.append(c);
        }
    }
    out.append('"');
}

} // namespace

std::uint32_t tableChecksum(const QByteArray& bytes) {
    std::uint32_t sum = 0;
    // Rounds down to full words; the one to three bytes left over are summed below as a
    // zero-padded word. The bytes 00 00 00 01 80 give 1 + 0x80000000 = 0x80000001.
    const qsizetype whole = bytes.size() / 4 * 4;
    for (qsizetype i = 0; i < whole; i += 4)
        sum += readU32(bytes.constData() + i);
    if (whole < bytes.size()) {
        char last[4] = {0, 0, 0, 0};
        std::copy(bytes.constData() + whole, bytes.constData() + bytes.size(), last);
        sum += readU32(last);
    }
    return sum;
}

// The list is taken by value because it is sorted and its "head" table is changed; the caller's
// copy stays as it was.
std::optional<QByteArray> sfnt(QList<Table> tables) {
    const qsizetype n = tables.size();
    if (n == 0 || n >= maxTables) return std::nullopt;
    // Counts the header, the directory and the padded tables before anything is allocated. The
    // limit also keeps every offset and length within the 32-bit fields of the directory.
    std::int64_t total = 12 + 16 * std::int64_t(n);
    for (const Table& t : tables)
        total += (t.bytes.size() + 3) / 4 * 4;
    if (total > maxFontBytes) return std::nullopt;

    std::stable_sort(tables.begin(), tables.end(),
                     [](const Table& a, const Table& b) { return a.tag < b.tag; });
    // Fonts with CFF outlines carry the version "OTTO"; the others get 0x00010000.
    const bool cff =
        std::any_of(tables.cbegin(), tables.cend(), [](const Table& t) { return t.tag == cffTag; });

    // Finds the largest power of two not above `n`. For 10 tables the loop stops at 3, as 16
    // exceeds 10, so searchRange is 16 × 8 = 128 and the last header field is 160 - 128 = 32.
    int entrySelector = 0;
    while ((qsizetype(2) << entrySelector) <= n)
        ++entrySelector;
    const int searchRange = 16 << entrySelector;

    QByteArray file;
    file.reserve(qsizetype(total));
    putU32(file, cff ? tagOf("OTTO") : 0x00010000);
    putU16(file, std::uint16_t(n));
    putU16(file, std::uint16_t(searchRange));
    putU16(file, std::uint16_t(entrySelector));
    putU16(file, std::uint16_t(16 * n - searchRange));

    // The directory's size is known from `n`, so offsets can be written while the table data is
    // still being collected. With two tables the data starts at 44; if the first has 5 bytes, it
    // is padded to 8 and the second starts at 52.
    const qsizetype dataStart = 12 + 16 * n;
    QByteArray data;
    data.reserve(qsizetype(total) - dataStart);
    std::optional<qsizetype> headOffset;
    for (Table& t : tables) {
        const qsizetype offset = dataStart + data.size();
        if (t.tag == headTag && t.bytes.size() >= 12) {
            // The adjustment field must be zero while the checksums of this table and of the whole
            // file are taken. A "head" too short to hold the field is copied unchanged.
            setU32(t.bytes, 8, 0);
            headOffset = offset;
        }
        putU32(file, t.tag);
        putU32(file, tableChecksum(t.bytes));
        putU32(file, std::uint32_t(offset));
        // The directory records the true length, without the padding added below.
        putU32(file, std::uint32_t(t.bytes.size()));
        data.append(t.bytes);
        data.append((4 - data.size() % 4) % 4, '\0');
    }
    file.append(data);
    // Must come last, since it sums the finished file. The table's own checksum is not updated
    // afterwards: by the format it is the one taken with a zero field.
    if (headOffset) setU32(file, *headOffset + 8, 0xB1B0AFBAu - tableChecksum(file));
    return file;
}

std::optional<QByteArray> sfnt(FT_Face face) {
    if (!face || !FT_IS_SFNT(face)) return std::nullopt;
    FT_ULong count = 0;
    // With a null tag FreeType returns the number of tables in `count` instead of describing one.
    if (FT_Sfnt_Table_Info(face, 0, nullptr, &count) != 0 || count >= FT_ULong(maxTables))
        return std::nullopt;
    QList<Table> tables;
    QSet<std::uint32_t> seen;
    std::int64_t total = 0;
    for (FT_UInt i = 0; i < count; ++i) {
        FT_ULong tag = 0, length = 0;
        if (FT_Sfnt_Table_Info(face, i, &tag, &length) != 0 || seen.contains(std::uint32_t(tag)))
            continue;
        // Checked before the buffer is allocated, so the lengths a font declares cannot demand
        // more than the limit in total.
        total += std::int64_t(length);
        if (total > maxFontBytes) return std::nullopt;
        Table table{std::uint32_t(tag), QByteArray(qsizetype(length), '\0')};
        // A length of zero would ask FreeType for the length instead.
        if (length > 0 &&
            FT_Load_Sfnt_Table(face, tag, 0, reinterpret_cast<FT_Byte*>(table.bytes.data()),
                               &length) != 0)
            continue;
        // Marked only after a successful load, so a later record with the same tag is still tried
        // when an earlier one could not be read.
        seen.insert(table.tag);
        tables.append(std::move(table));
    }
    return sfnt(std::move(tables));
}

QByteArray encodeCatalog(const QList<Entry>& entries) {
    if (entries.isEmpty()) return QByteArrayLiteral("[\n\n]");
    QByteArray out("[\n");
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        out.append("  {\n    \"file\" : ");
        appendJsonString(out, e.file);
        out.append(",\n    \"name\" : ");
        appendJsonString(out, e.name);
        out.append(",\n    \"source\" : ");
        appendJsonString(out, e.source);
        out.append(",\n    \"weight\" : ");
        out.append(QByteArray::number(qlonglong(e.weight)));
        // The comma goes between objects only, so the last one closes without it.
        out.append(i + 1 < entries.size() ? "\n  },\n" : "\n  }\n");
    }
    out.append(']');
    return out;
}

std::optional<Error> make(const QString& from, const QString& to) {
    // The store's list already lacks the web families that a shipped display
    // family of the same name shadows.
    QStringList webFamilies;
    // Display families are left out because one already in the store would otherwise clash with
    // its own entry and be renamed.
    for (const FontFamily& family : FontStore::shared().families())
        if (family.category != displayFamilyCategory) webFamilies << family.name;
    return make(from, to, webFamilies);
}

std::optional<Error> make(const QString& from, const QString& to, const QStringList& webFamilies) {
    const QDir source(from);
    QByteArray catalogBytes;
    if (auto error = readAll(source.filePath(QStringLiteral("catalog.json")), catalogBytes))
        return error;
    QList<Entry> sources;
    if (auto error = decodeSource(catalogBytes, sources)) return error;

    // Every entry must name a file inside "fonts" and write a file of its
    // own; checked before anything is written.
    QSet<QString> outputs;
    for (const Entry& s : sources) {
        if (!isPlainFileName(s.file)) return conversionError(s.file);
        // Compared in lower case because some file systems ignore case: "Foo.otf" and "foo.woff"
        // would both write the same file there.
        const QString output = outputName(s.file).toLower();
        if (outputs.contains(output)) return conversionError(s.file);
        outputs.insert(output);
    }

    QSet<QString> clashes;
    for (const QString& name : webFamilies)
        clashes.insert(name.toLower());

    if (!QDir().mkpath(to))
        return Error{QStringLiteral("File"), 0,
                     QStringLiteral("cannot create folder ") + QDir::toNativeSeparators(to)};
    const QDir target(to);

    // Declared before the loop so that one library serves all fonts and outlives each face.
    Library lib = newLibrary();
    if (!lib) return Error{QStringLiteral("Kestrova"), 2, QStringLiteral("cannot start FreeType")};

    QList<Entry> entries;
    for (const Entry& s : sources) {
        QByteArray bytes;
        if (auto error = readAll(source.filePath(QStringLiteral("fonts/") + s.file), bytes))
            return error;
        if (!directoryFits(bytes)) return conversionError(s.file);
        std::optional<QByteArray> rebuilt;
        {
            // The inner scope releases the face before `bytes` and the library go away; `rebuilt`
            // holds its own copy of the tables and can be used after it.
            Face face = loadFace(lib.get(), bytes);
            if (!face) return conversionError(s.file);
            rebuilt = sfnt(face.get());
        }
        // The rewritten font must load the way the font store will load it.
        if (!rebuilt || !FontFace::fromData(*rebuilt)) return conversionError(s.file);

        const QString output = outputName(s.file);
        if (auto error = writeAll(target.filePath(output), *rebuilt)) return error;

        const bool clash = clashes.contains(s.name.toLower());
        // The new entry names the written file, not the source file. Weights above 900 are lowered
        // to 900, so 950 becomes 900 and 400 stays.
        entries.append({clash ? s.name + QStringLiteral(" Display") : s.name, output,
                        std::min<std::int64_t>(s.weight, 900), s.source});
    }
    return writeAll(target.filePath(QStringLiteral("catalog.json")), encodeCatalog(entries));
}

} // namespace kestrova::DisplayFonts
