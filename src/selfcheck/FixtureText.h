#pragma once
// The text settings every fixture of the developer runs starts from.

#include "model/TextSpec.h"

#include <QString>

namespace kestrova::selfcheck {

// Regular weight ("400"), no tracking, line height 1.2, left aligned, no
// kerning.
inline TextSpec fixtureText(const QString& string, const QString& family, double size) {
    TextSpec textSpec;
    textSpec.string = string;
    textSpec.family = family;
    textSpec.variant = QStringLiteral("400");
    textSpec.size = size;
    textSpec.tracking = 0;
    textSpec.lineHeight = 1.2;
    textSpec.align = TextAlign::left;
    return textSpec;
}

} // namespace kestrova::selfcheck
