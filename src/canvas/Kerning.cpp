// Kerning of single gaps while a text is edited: Alt with the arrow keys
// tightens or loosens the gap at the caret, or every gap inside the
// selection. The values live in the text's kerning map, keyed by gap, and
// move with the characters as text is typed or deleted before them.

#include "canvas/CanvasView.h"
#include "canvas/TextEditing.h"

#include "platform/Feedback.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace TextEditing {

std::optional<KerningMap> remapKerning(const std::optional<KerningMap>& kerning, qsizetype lo,
                                       qsizetype len, qsizetype m) {
    if (!kerning) return std::nullopt;
    const qsizetype hi = lo + len;
    KerningMap out;
    // Ascending keys: a key at lo is stored before a later one that a
    // deletion moves onto it, and emplace keeps the first.
    for (const auto& [key, value] : *kerning) {
        if (key <= lo)
            out.emplace(key, value);
        else if (key >= hi)
            out.emplace(key + m - len, value);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

bool isKernable(const QString& s, qsizetype gap) {
    return gap > 0 && gap < s.size() && s[gap - 1] != u'\n' && s[gap] != u'\n';
}

QList<qsizetype> kernGaps(const QString& s, qsizetype caret, qsizetype anchor) {
    QList<qsizetype> candidates;
    if (caret == anchor) {
        candidates.append(caret);
    } else {
        const qsizetype lo = std::min(caret, anchor), hi = std::max(caret, anchor);
        for (qsizetype p = graphemeAfter(s, lo); p < hi && p > lo; p = graphemeAfter(s, p)) {
            candidates.append(p);
            if (p >= s.size()) break;
        }
    }
    QList<qsizetype> gaps;
    for (qsizetype g : candidates)
        if (isKernable(s, g)) gaps.append(g);
    return gaps;
}

QString kerningStatus(double value, qsizetype gaps) {
    const double whole = std::trunc(value);
    QString text = QStringLiteral("Kerning ");
    if (value > 0) text += u'+';
    text += QString::number(static_cast<long long>(whole));
    if (gaps >= 2) text += QStringLiteral(" (%1 gaps)").arg(gaps);
    return text;
}

} // namespace TextEditing

void CanvasView::kern(double amount) {
    const std::optional<TextSpec> textSpec = editingSpec();
    if (!textSpec) return;
    const QString& s = textSpec->string;
    const qsizetype n = s.size();
    const QList<qsizetype> gaps = TextEditing::kernGaps(s, std::clamp<qsizetype>(caret, 0, n),
                                                        std::clamp<qsizetype>(anchor, 0, n));
    if (gaps.isEmpty()) {
        Feedback::shared().refuse(
            QStringLiteral("Kerning: put the caret between two letters of one line."), doc());
        return;
    }
    KerningMap map = textSpec->kerning.value_or(KerningMap{});
    for (qsizetype g : gaps) {
        const double value = (map.contains(g) ? map[g] : 0) + amount;
        if (value != 0)
            map[g] = value;
        else
            map.erase(g);
    }
    const auto first = map.find(gaps.first());
    const double shown = first == map.end() ? 0 : first->second;
    setText(s, map.empty() ? std::nullopt : std::optional<KerningMap>(std::move(map)));

    const QString status = TextEditing::kerningStatus(shown, gaps.size());
    if (onKerningStatus)
        onKerningStatus(status);
    else if (onStatus)
        onStatus(status);
    update();
}

} // namespace kestrova
