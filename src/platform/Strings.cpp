#include "platform/Strings.h"

#include <QHash>

namespace kestrova {

namespace {
// Only text outside Latin-1 or with combining marks can have another
// canonical form; checking that first keeps plain comparisons cheap.
bool mayNeedNormalising(const QString& s) {
    for (QChar c : s)
        if (c.unicode() >= 0x300) return true;
    return false;
}
} // namespace

bool canonicallyEqual(const QString& a, const QString& b) {
    if (a == b) return true;
    if (!mayNeedNormalising(a) && !mayNeedNormalising(b)) return false;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

QString trimmedBlanks(const QString& text) {
    auto isBlank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype from = 0, to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

std::size_t canonicalHash(const QString& s, std::size_t seed) {
    if (!mayNeedNormalising(s)) return qHash(s, seed);
    return qHash(s.normalized(QString::NormalizationForm_C), seed);
}

} // namespace kestrova
