#include "io/dxf/DXFEncoding.h"

#include <QByteArrayView>
#include <QStringDecoder>

#include <optional>

namespace kestrova::DXFEncoding {

namespace {

QByteArrayView trimmedBlanks(QByteArrayView s) {
    while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t'))
        s = s.sliced(1);
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.chop(1);
    return s;
}

bool allDigits(QByteArrayView s) {
    if (s.isEmpty() || s.size() > 6) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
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
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0) end = bytes.size();
        const QByteArrayView line = trimmedBlanks(bytes.sliced(pos, end - pos));
        pos = end + 1;
        if (codeLine) {
            code = line;
            codeLine = false;
            continue;
        }
        codeLine = true;
        if (code == "0" && line == "ENDSEC") break;
        if (wanted) {
            *wanted = line.toByteArray();
            wanted = nullptr;
        }
        if (code == "9")
            wanted = line == "$ACADVER"       ? &header.version
                     : line == "$DWGCODEPAGE" ? &header.codePage
                                              : nullptr;
    }
    return header;
}

// The release number of an "ACnnnn" version; none for anything else.
std::optional<int> release(const QByteArray& version) {
    if (!version.startsWith("AC") || !allDigits(QByteArrayView(version).sliced(2)))
        return std::nullopt;
    return version.mid(2).toInt();
}

constexpr int firstUtf8Release = 1021; // AutoCAD 2007

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

QString byCodePage(const QByteArray& bytes, const QByteArray& codePage) {
    const QByteArray name = decoderName(QString::fromLatin1(codePage));
    if (!name.isEmpty()) {
        QStringDecoder decoder(name.constData());
        if (decoder.isValid()) {
            QString text = decoder.decode(bytes);
            if (!decoder.hasError()) return text;
        }
    }
    return QString::fromLatin1(bytes);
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
    if (version && *version >= firstUtf8Release) return strictUtf8(bytes);
    const QByteArray codePage = header.codePage.isEmpty() ? "ANSI_1252" : header.codePage;
    if (!version)
        if (auto text = strictUtf8(bytes)) return text;
    return byCodePage(bytes, codePage);
}

} // namespace kestrova::DXFEncoding
