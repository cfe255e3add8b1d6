#pragma once
// Fonts the developer runs name that the program neither ships nor can
// fetch, and what stands in for them. One table, so that the self-check,
// the snapshot scenes and their tests agree.

#include <QString>

namespace kestrova::standin {

// The display family the checks and the "fonts" scene lay out: a chunky
// decorative face shipped in Resources/VaskDisplay, in weight 400.
inline const QString displayFamily = QStringLiteral("Cherry Bomb");
// A shipped display family renamed because a web family has its name: the
// display name and the web family's name.
inline const QString clashDisplayFamily = QStringLiteral("Lobster Display");
inline const QString clashWebFamily = QStringLiteral("Lobster");
// The number of display families shipped in Resources/VaskDisplay.
inline constexpr int displayFamilyCount = 37;
// The bold italic serif of the trace picture's sample word, and the bold
// sans used when it cannot be read.
inline const QString traceFontFile =
    QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf");
inline const QString traceFallbackFontFile =
    QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");

} // namespace kestrova::standin
