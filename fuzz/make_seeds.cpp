// Writes the starting corpus of every fuzz target from the test fixtures and
// a few made inputs: make_seeds <source folder> <seeds folder>.

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTextStream>

#include <cstdio>

namespace {

// Root of the output, with one subfolder per target. It must be set before the first put, which
// builds its paths from it.
QString seeds;

// Creates the target's folder when needed and replaces a seed of the same name, so names must
// differ within a target. A short write counts as a failure and ends the program.
void put(const QString& target, const QString& name, const QByteArray& bytes) {
    QDir().mkpath(seeds + QLatin1Char('/') + target);
    QFile f(seeds + QLatin1Char('/') + target + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "make_seeds: cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
}

// Ends the program when the file cannot be opened, so an empty result is not how a missing fixture
// shows itself.
QByteArray read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_seeds: cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    return f.readAll();
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Shapes are placed as fractions of the size: at 30 by 20 the ellipse's box starts at (3, 2) and
// measures 15 by 12.
QImage drawing(int w, int h, bool alpha) {
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the background has to be filled before painting.
    image.fill(alpha ? Qt::transparent : Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::black);
    p.drawEllipse(QRectF(w * 0.1, h * 0.1, w * 0.5, h * 0.6));
    p.drawRect(QRectF(w * 0.6, h * 0.2, w * 0.3, h * 0.3));
    p.setBrush(Qt::white);
    // Lies wholly inside the ellipse, which leaves a light area enclosed by a dark one.
    p.drawRect(QRectF(w * 0.25, h * 0.3, w * 0.1, h * 0.2));
    return image;
}

// Puts the head's length in front as two bytes, high byte first, the layout displayFontSources
// splits: 300 bytes give 0x01 0x2C. The head must stay below 65536 bytes, or the length no longer
// fits.
QByteArray lengthPrefixed(const QByteArray& head, const QByteArray& tail) {
    QByteArray out;
    out.append(char(head.size() >> 8));
    out.append(char(head.size() & 0xFF));
    return out + head + tail;
}

} // namespace

int main(int argc, char** argv) {
    // Constructed before the arguments are counted, because Qt removes the options it recognises,
    // such as -platform, from argc and argv.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds <source folder> <seeds folder>\n");
        return 2;
    }
    const QDir source(QString::fromLocal8Bit(argv[1]));
    seeds = QString::fromLocal8Bit(argv[2]);
    const QDir fixtures(source.filePath(QStringLiteral("tests/fixtures")));

    // Documents.
    for (const QString& name : QDir(fixtures.filePath("documents")).entryList(QDir::Files))
        put("document", name, read(fixtures.filePath("documents/" + name)));

    // Path data: one seed per line of the shared corpus.
    {
        QFile corpus(fixtures.filePath("path-data-corpus.txt"));
        corpus.open(QIODevice::ReadOnly);
        int n = 0;
        while (!corpus.atEnd()) {
            const QByteArray line = corpus.readLine().trimmed();
            if (line.isEmpty() || line.startsWith('#')) continue;
            // The number counts only the lines kept, so comments and blank lines leave no gaps:
            // corpus-000, corpus-001 and so on.
            put("path_data", QStringLiteral("corpus-%1").arg(n++, 3, 10, QLatin1Char('0')), line);
        }
    }

    // Expressions and typed lengths.
    int n = 0;
    // Seeds are named by position, so an expression inserted in the middle renames those after it.
    for (const char* e : {"1+2*3", "(4 - 1.5) / 2", "-3^2", "10mm", "2 in", "1\"", "72pt", "1,5",
                          " 3 * (2 + (1 - 4)) ", "1e3", ".5", "2 / 0", "((((1))))"})
        put("evaluator", QStringLiteral("expr-%1").arg(n++), e);

    // Font faces, and display-font sources built from them.
    const QByteArray catalog =
        QJsonDocument(QJsonObject{{"families", QJsonArray{QJsonObject{{"name", "Lobster"},
                                                                      {"file", "a.ttf"},
                                                                      {"weight", 400},
                                                                      {"source", "fixture"}}}}})
            .toJson(QJsonDocument::Compact);
    for (const QString& name : QDir(fixtures.filePath("fonts")).entryList({"*.ttf", "*.otf"})) {
        const QByteArray font = read(fixtures.filePath("fonts/" + name));
        put("font_face", name, font);
        // The target stores the font as fonts/a.ttf whatever its fixture name and asks the builder
        // for Lobster, so the catalogue above must use exactly that file and family.
        put("display_fonts", name, lengthPrefixed(catalog, font));
    }

    // Pictures: raw bitmaps and encoded files.
    QByteArray raw("\x00\x17\x0f\x04\x40\x32\x32\x05\x00", 9);
    // One byte per pixel, row by row, 24 wide and 16 high: columns 6 to 14 of rows 4 to 15 are
    // dark (10), the rest light (240). For example, i = 102 is column 6 of row 4, the first dark
    // one.
    for (int i = 0; i < 24 * 16; ++i)
        raw.append(char(((i % 24) > 5 && (i % 24) < 15 && i / 24 > 3) ? 10 : 240));
    put("picture", "raw-block", raw);
    for (const char* format : {"PNG", "JPG", "BMP", "PPM", "XPM"}) {
        put("picture", QStringLiteral("grey.%1").arg(format),
            "\x01" + encoded(drawing(32, 24, false), format));
    }
    put("picture", "alpha.PNG", "\x01" + encoded(drawing(20, 20, true), "PNG"));

    // Catalogue answers: the shipped catalogue and a small metadata answer.
    put("catalog", "fonts.json", read(source.filePath("Resources/fonts.json")));
    QJsonArray list;
    // The two font keys are the same styles the catalogue check asks each family for.
    for (int i = 0; i < 3; ++i)
        list.append(
            QJsonObject{{"family", QStringLiteral("Family %1").arg(i)},
                        {"category", "Serif"},
                        {"popularity", i + 1},
                        {"fonts", QJsonObject{{"400", QJsonObject{}}, {"700i", QJsonObject{}}}}});
    // The characters before the object keep the seed as a whole from being plain JSON.
    put("catalog", "metadata.json",
        ")]}'\n" + QJsonDocument(QJsonObject{{"familyMetadataList", list}})
                       .toJson(QJsonDocument::Compact));

    // SVG and DXF files, and pasted data: the first byte of a clipboard seed
    // says which formats carry the rest (see fuzz/targets/ClipboardTarget.h).
    for (const QString& name : QDir(fixtures.filePath("svg")).entryList(QDir::Files)) {
        const QByteArray svg = read(fixtures.filePath("svg/" + name));
        put("svg_import", name, svg);
        // The leading byte is the clipboard check's mode, here SVG; the svg_import seed has none
        // because that check takes the whole input.
        put("clipboard", "svg-" + name, '\x01' + svg);
    }
    for (const QString& name : QDir(fixtures.filePath("dxf")).entryList(QDir::Files))
        put("dxf_import", name, read(fixtures.filePath("dxf/" + name)));
    for (const QString& name : QDir(fixtures.filePath("clipboard")).entryList(QDir::Files))
        put("clipboard", "text-" + name, '\x02' + read(fixtures.filePath("clipboard/" + name)));
    for (const QString& name : QDir(fixtures.filePath("documents")).entryList(QDir::Files)) {
        // The items of a document, as our own clipboard carries them.
        const QJsonObject document =
            QJsonDocument::fromJson(read(fixtures.filePath("documents/" + name))).object();
        const QJsonValue items = document.value("items");
        // A missing key gives an undefined value and text that does not parse gives an empty
        // object, so such documents get no clipboard seed, though they already have a document
        // one.
        if (!items.isArray()) continue;
        const QByteArray json = QJsonDocument(items.toArray()).toJson(QJsonDocument::Compact);
        // The zero must be a char: as a string literal it would count as empty and add no mode
        // byte.
        put("clipboard", "items-" + name, '\x00' + json);
        // Mode 5 offers the same bytes as items and as plain text, which exercises the
        // fall-through when the items are refused.
        put("clipboard", "items-or-text-" + name, '\x05' + json);
    }
    // Modes 3 and 4 offer the bytes as image/png and image/tiff, so each encoding has to match its
    // mode byte.
    put("clipboard", "picture.png", '\x03' + encoded(drawing(30, 20, true), "PNG"));
    put("clipboard", "picture.tiff", '\x04' + encoded(drawing(20, 30, false), "TIFF"));
    return 0;
}
