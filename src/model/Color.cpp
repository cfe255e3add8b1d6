/*
 * Converts colours between hex text, QColor, RGB channels from 0 to 1, and hue in degrees with
 * saturation and brightness. Hex text holds eight bits a channel and no alpha, so a colour that
 * passes through it comes back rounded and opaque. The hue form carries alpha through unchanged in
 * both directions.
 */
#include "model/Color.h"
#include "platform/Strings.h"

#include <QColor>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

int hexByte(double component) {
    double v = std::round(component * 255); // halves away from zero
    if (!(v > 0)) return 0;                 // also NaN
    // The cap comes before the cast because converting a double beyond the range of int is
    // undefined; 0.5 gives 127.5 and so 128.
    return v >= 255 ? 255 : int(v);
}

QStringList graphemes(const QString& text) {
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        qsizetype end = finder.position();
        out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

bool isHexDigit(QChar c) {
    char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

} // namespace

QString RGBA::hex() const {
    return QStringLiteral("#%1%2%3")
        .arg(hexByte(r), 2, 16, QChar(u'0'))
        .arg(hexByte(g), 2, 16, QChar(u'0'))
        .arg(hexByte(b), 2, 16, QChar(u'0'))
        .toUpper();
}

std::optional<RGBA> RGBA::fromHex(const QString& text) {
    QString s = trimmedBlanks(text);
    if (s.startsWith(u'#')) s.remove(0, 1);
    // Three user-perceived characters are each written twice ("abc" is
    // "aabbcc"); a digit with a combining mark is one character, not a digit.
    const QStringList chars = graphemes(s);
    if (chars.size() == 3) {
        QString doubled;
        for (const QString& c : chars)
            doubled += c + c;
        s = doubled;
    }
    // The digits are checked first because toUInt in base 16 also takes a sign or a "0x" prefix,
    // so "0x12AB" would pass as six characters. After this check the conversion cannot fail.
    if (s.size() != 6 || !std::all_of(s.begin(), s.end(), isHexDigit)) return std::nullopt;
    const unsigned v = s.toUInt(nullptr, 16);
    return RGBA{((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0, 1};
}

RGBA RGBA::fromColor(const QColor& color) {
    if (!color.isValid()) return {0, 0, 0, 1};
    const QColor rgb = color.toRgb();
    return {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

HSB HSB::fromRGBA(const RGBA& c) {
    const double mx = std::max({c.r, c.g, c.b});
    const double mn = std::min({c.r, c.g, c.b});
    const double d = mx - mn;
    HSB out;
    out.b = mx;
    out.s = mx > 0 ? d / mx : 0;
    out.a = c.a;
    double h = 0;
    if (d > 0) {
        // Channels are tested in the order red, green, blue.
        if (c.r == mx)
            h = 60 * std::fmod((c.g - c.b) / d, 6.0);
        else if (c.g == mx)
            h = 60 * ((c.b - c.r) / d + 2);
        else
            h = 60 * ((c.r - c.g) / d + 4);
    }
    // Only the red case can go negative, when blue exceeds green: (1, 0, 0.5) gives -30, which
    // becomes 330.
    if (h < 0) h += 360;
    out.h = h;
    return out;
}

RGBA HSB::rgba() const {
    const double chroma = s * b;
    const double x = chroma * (1 - std::abs(std::fmod(h / 60, 2.0) - 1));
    const double m = b - chroma;
    double r1 = 0, g1 = 0, b1 = 0;
    if (h < 60) {
        r1 = chroma, g1 = x;
    } else if (h < 120) {
        r1 = x, g1 = chroma;
    } else if (h < 180) {
        g1 = chroma, b1 = x;
    } else if (h < 240) {
        g1 = x, b1 = chroma;
    } else if (h < 300) {
        r1 = x, b1 = chroma;
    } else {
        // Hues from 300 up land here. For 330 at full saturation and brightness x is 0.5, giving
        // (1, 0, 0.5) again; 360 makes x 0 and so equals hue 0.
        r1 = chroma, b1 = x;
    }
    return {r1 + m, g1 + m, b1 + m, a};
}

} // namespace kestrova
