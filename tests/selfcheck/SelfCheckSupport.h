#pragma once
// Shared set-up of the self-check tests: settings in a temporary folder, an
// offline font store that finds the shipped catalogues and holds the web
// fixture fonts in its cache (as a run with the network would have left
// it), and a collector of report lines.

#include "selfcheck/SelfTest.h"
#include "support/ApplicationSettings.h"
#include "support/WebFixtureFonts.h"
#include "text/FontStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace kestrova::testing {

// Points settings into `dir` and installs the shared font store described
// above. Returns false when a font could not be put into the cache.
inline bool installSelfCheckFonts(const QTemporaryDir& dir, const char* applicationName) {
    isolateApplicationSettings(dir, applicationName);
    auto store = std::make_unique<FontStore>(FontStore::Config::offline(dir.filePath("fonts")));
    for (const WebFixtureFont& font : webFixtureFonts) {
        const QString target =
            store->fontFilePath(QString::fromUtf8(font.family), QStringLiteral("400"));
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        if (target.isEmpty() || !QFile::copy(webFixtureFontPath(font.file), target)) return false;
    }
    FontStore::setShared(std::move(store));
    return true;
}

// Collects report lines, as run() would print them.
struct Report {
    struct Line {
        QString name;
        bool pass = false;
        QString detail;
    };
    QList<Line> lines;

    selfcheck::Check check() {
        return [this](const QString& name, bool pass, const QString& detail) {
            lines.append({name, pass, detail});
        };
    }
    const Line* find(const QString& name) const {
        for (const Line& line : lines)
            if (line.name == name) return &line;
        return nullptr;
    }
    QStringList names() const {
        QStringList out;
        for (const Line& line : lines)
            out << line.name;
        return out;
    }
    QString text() const {
        QStringList out;
        for (const Line& line : lines)
            out << selfcheck::reportLine(line.name, line.pass, line.detail);
        return out.join(QLatin1Char('\n'));
    }
};

} // namespace kestrova::testing
