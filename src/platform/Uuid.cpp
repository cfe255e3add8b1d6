/*
 * Makes, parses and prints 128-bit identifiers held as 16 bytes in text order. Parsing fills the
 * bytes in the order printing reads them, so a printed identifier parses back to an equal one.
 */
#include "platform/Uuid.h"

#include <QRandomGenerator>

namespace kestrova {

Uuid Uuid::create() {
    std::array<std::uint8_t, 16> b;
    // The global generator is seeded from the system once; asking the system
    // for every identifier costs a system call per item.
    QRandomGenerator* gen = QRandomGenerator::global();
    // Four 32-bit draws fill the 16 bytes, lowest byte first.
    for (int i = 0; i < 16; i += 4) {
        quint32 v = gen->generate();
        for (int k = 0; k < 4; ++k)
            b[i + k] = std::uint8_t(v >> (8 * k));
    }
    b[6] = std::uint8_t((b[6] & 0x0F) | 0x40); // version 4
    // The low six bits stay random: 0xFF becomes 0xBF.
    b[8] = std::uint8_t((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    return Uuid(b);
}

std::optional<Uuid> Uuid::fromString(QStringView text) {
    if (text.size() != 36) return std::nullopt;
    std::array<std::uint8_t, 16> b{};
    int byte = 0;
    int nibble = -1;
    for (int i = 0; i < 36; ++i) {
        char16_t c = text[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') return std::nullopt;
            continue;
        }
        int v;
        if (c >= u'0' && c <= u'9')
            v = c - u'0';
        else if (c >= u'a' && c <= u'f')
            v = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            v = c - u'A' + 10;
        else
            return std::nullopt;
        // A pair's high digit waits in nibble, -1 meaning none: '4' then 'F' gives 0x4F.
        if (nibble < 0) {
            nibble = v;
        } else {
            // Cannot overrun b: 36 characters less four hyphens leave 32 digits, two per byte.
            b[byte++] = std::uint8_t(nibble << 4 | v);
            nibble = -1;
        }
    }
    return Uuid(b);
}

QString Uuid::toString() const {
    static const char hex[] = "0123456789ABCDEF";
    QString s;
    s.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Counted in bytes: four bytes are eight digits, so the first hyphen lands at index 8,
        // where fromString expects it.
        if (i == 4 || i == 6 || i == 8 || i == 10) s.append(QLatin1Char('-'));
        s.append(QLatin1Char(hex[bytes_[i] >> 4]));
        s.append(QLatin1Char(hex[bytes_[i] & 0xF]));
    }
    return s;
}

bool Uuid::isNull() const {
    for (auto v : bytes_)
        if (v) return false;
    return true;
}

} // namespace kestrova
