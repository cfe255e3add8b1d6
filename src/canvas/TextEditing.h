#pragma once
// The string and kerning arithmetic of on-canvas text editing, apart from
// the canvas so that it can be checked on its own. Positions count UTF-16
// code units; a kerning key j names the gap before unit j.

#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace kestrova {

using KerningMap = std::map<std::int64_t, double>;

namespace TextEditing {

// A word unit: a letter, mark or digit. Halves of surrogate pairs are not.
bool isWordUnit(QChar c);
// Back over non-word units, then over word units (0 at the start).
qsizetype wordPrev(const QString& s, qsizetype p);
// On over non-word units, then over word units (the length at the end).
qsizetype wordNext(const QString& s, qsizetype p);
// The start of the user-perceived character before p (0 at the start).
qsizetype graphemeBefore(const QString& s, qsizetype p);
// The end of the user-perceived character at p (the length at the end).
qsizetype graphemeAfter(const QString& s, qsizetype p);
// What a double-click at unit p selects: the word, the run of spaces or
// the single character there; (0, 0) for an empty string.
std::pair<qsizetype, qsizetype> wordRange(const QString& s, qsizetype p);
// Carriage returns, alone or before a line feed, become one line feed.
QString normalizeLineBreaks(QString s);
// The name a text item takes from its string: the first line, cut to its
// first 40 user-perceived characters.
QString nameFor(const QString& s);

// The map after the units lo … lo + len were replaced by m units: keys up
// to lo stay, keys inside the replaced range go, later keys move by
// m − len. Where a deletion brings two keys together the one at lo stays.
// An empty result is none.
std::optional<KerningMap> remapKerning(const std::optional<KerningMap>& kerning, qsizetype lo,
                                       qsizetype len, qsizetype m);
// A gap inside the text and not beside a line feed.
bool isKernable(const QString& s, qsizetype gap);
// The gaps a kerning step acts on: the caret's gap without a selection,
// otherwise the boundaries between the selected characters; only the
// kernable ones, in order.
QList<qsizetype> kernGaps(const QString& s, qsizetype caret, qsizetype anchor);
// "Kerning -40", "Kerning +20 (3 gaps)", "Kerning 0".
QString kerningStatus(double value, qsizetype gaps);

} // namespace TextEditing
} // namespace kestrova
