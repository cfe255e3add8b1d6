#pragma once
// The timing lines the performance run prints after its canvas line, in
// order, each "<name>: <ms> ms each" with two decimals.

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace kestrova::testing {

inline const char* const perfRunTimingNames[] = {
    "full redraw after an edit",
    "redraw for hover or selection (cached)",
    "pan/zoom frame (scaled picture)",
    "hover hit test",
    "drag frame (model + panels + redraw)",
    "die-line preview, first, window's thread",
    "die-line preview after a nudge, window's thread",
    "die-line preview after a nudge, until shown",
};

// Checks lines[1] onwards against the names above.
inline void expectPerfRunTimingLines(const QStringList& lines) {
    qsizetype i = 1;
    for (const char* name : perfRunTimingNames) {
        ASSERT_LT(i, lines.size()) << name;
        const QRegularExpression timing(QStringLiteral("^") +
                                        QRegularExpression::escape(QString::fromUtf8(name)) +
                                        QStringLiteral(": \\d+\\.\\d\\d ms each$"));
        EXPECT_TRUE(timing.match(lines[i]).hasMatch()) << lines[i].toStdString();
        ++i;
    }
}

} // namespace kestrova::testing
