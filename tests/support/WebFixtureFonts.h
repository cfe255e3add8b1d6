#pragma once
// The web font families the developer runs name, as fixture files in
// tests/fixtures/fonts/web (each family's regular, the variant "400").

#include <QString>

namespace kestrova::testing {

struct WebFixtureFont {
    const char* family;
    const char* file;
};

inline const WebFixtureFont webFixtureFonts[] = {
    {"Pacifico", "Pacifico-400.ttf"},
    {"Bebas Neue", "BebasNeue-400.ttf"},
    {"Lexend", "Lexend-400.ttf"},
    {"Playfair Display", "PlayfairDisplay-400.ttf"},
};

inline QString webFixtureFontPath(const char* file) {
    return QStringLiteral(KESTROVA_FIXTURES_DIR "/fonts/web/") + QString::fromUtf8(file);
}

} // namespace kestrova::testing
