#include "io/dxf/DXFEncoding.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <optional>

namespace kestrova::DXFEncoding {

namespace {

QByteArrayView trimmedBlanks(QByteArrayView s) {
    while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t'))
        s = s.sliced(1);
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t'))
        s.chop(1);
    return s;
}

bool allDigits(QByteArrayView s) {
    if (s.isEmpty() || s.size() > 6) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool isBreakByte(char c) {
    return c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Calls f with each line of the bytes, in order: lines end at line feeds,
// carriage returns (one before a line feed ending the line with it),
// vertical tabs and form feeds. A break at the very end starts no line.
template <class F> void forEachLine(QByteArrayView bytes, F&& f) {
    qsizetype pos = 0;
    const qsizetype n = bytes.size();
    while (pos < n) {
        qsizetype k = pos;
        while (k < n && !isBreakByte(bytes[k]))
            ++k;
        if (!f(bytes.sliced(pos, k - pos))) return;
        if (k + 1 < n && bytes[k] == '\r' && bytes[k + 1] == '\n') ++k;
        pos = k + 1;
    }
}

// The values of $ACADVER and $DWGCODEPAGE, read from the header section
// (the pairs before its end; both names are ASCII in every code page).
struct Header {
    QByteArray version;
    QByteArray codePage;
};

Header readHeader(QByteArrayView bytes) {
    Header header;
    QByteArray* wanted = nullptr;
    bool codeLine = true;
    QByteArrayView code;
    forEachLine(bytes, [&](QByteArrayView raw) {
        const QByteArrayView line = trimmedBlanks(raw);
        if (codeLine) {
            code = line;
            codeLine = false;
            return true;
        }
        codeLine = true;
        if (code == "0" && line == "ENDSEC") return false;
        if (wanted) {
            *wanted = line.toByteArray();
            wanted = nullptr;
        }
        if (code == "9")
            wanted = line == "$ACADVER"       ? &header.version
                     : line == "$DWGCODEPAGE" ? &header.codePage
                                              : nullptr;
        return true;
    });
    return header;
}

// The release number of an "ACnnnn" version; none for anything else.
std::optional<int> release(const QByteArray& version) {
    if (!version.startsWith("AC") || !allDigits(QByteArrayView(version).sliced(2)))
        return std::nullopt;
    return version.mid(2).toInt();
}

constexpr int firstUtf8Release = 1021; // AutoCAD 2007

bool isAscii(QByteArrayView line) {
    for (char c : line)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The lines of the bytes, each decoded on its own and joined by line
// feeds. Lines of ASCII only (every group code and number) are taken as
// they are; the others go through `decodeLine`, which gives none to refuse
// the whole text.
template <class Decode> std::optional<QString> byLines(QByteArrayView bytes, Decode&& decodeLine) {
    QString text;
    text.reserve(bytes.size());
    bool ok = true;
    bool first = true;
    forEachLine(bytes, [&](QByteArrayView line) {
        if (!first) text += u'\n';
        first = false;
        if (isAscii(line)) {
            text += QLatin1StringView(line.data(), line.size());
            return true;
        }
        const std::optional<QString> decoded = decodeLine(line);
        if (!decoded) return ok = false;
        text += *decoded;
        return true;
    });
    if (!ok) return std::nullopt;
    return text;
}

std::optional<QString> strictUtf8(QByteArrayView line) {
    // Stateless: a sequence cut off at the end of the line is an error
    // rather than kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(line);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

QString byCodePage(QByteArrayView bytes, const QByteArray& codePage) {
    const QByteArray name = decoderName(QString::fromLatin1(codePage));
    std::optional<QStringDecoder> decoder;
    if (!name.isEmpty()) decoder.emplace(name.constData(), QStringDecoder::Flag::Stateless);
    // A code page Qt cannot decode, and a line that is no text of the page,
    // are read as Latin-1, which keeps every byte.
    return *byLines(bytes, [&](QByteArrayView line) -> std::optional<QString> {
        if (decoder && decoder->isValid()) {
            decoder->resetState();
            QString text = decoder->decode(line);
            if (!decoder->hasError()) return text;
        }
        return QString::fromLatin1(line);
    });
}

} // namespace

QByteArray decoderName(const QString& codePage) {
    const QByteArray page = codePage.trimmed().toUpper().toLatin1();
    if (page.startsWith("ANSI_") && allDigits(QByteArrayView(page).sliced(5)))
        return "windows-" + page.mid(5);
    if (page.startsWith("DOS") && allDigits(QByteArrayView(page).sliced(3)))
        return "cp" + page.mid(3);
    if (page.startsWith("ISO8859-") && allDigits(QByteArrayView(page).sliced(8)))
        return "ISO-8859-" + page.mid(8);
    return {};
}

std::optional<QString> decode(const QByteArray& bytes) {
    const Header header = readHeader(bytes);
    const std::optional<int> version = release(header.version);
    if (version && *version >= firstUtf8Release) return byLines(bytes, strictUtf8);
    const QByteArray codePage = header.codePage.isEmpty() ? "ANSI_1252" : header.codePage;
    if (!version)
        if (auto text = byLines(bytes, strictUtf8)) return text;
    return byCodePage(bytes, codePage);
}

} // namespace kestrova::DXFEncoding
