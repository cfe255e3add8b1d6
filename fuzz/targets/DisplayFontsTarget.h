#pragma once
// Display-font sources: a source folder made of a catalogue and one font
// file. The build succeeds or fails with its error; after a success every
// written font loads with the font store's loader and the written catalogue
// lists exactly the written files.
//
// Input: two bytes (big-endian) giving the catalogue's length, the
// catalogue ("catalog.json"), then the bytes of "fonts/a.ttf".

#include "Require.h"

#include "text/DisplayFonts.h"
#include "text/FontFace.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace kestrova::fuzz {

inline void displayFontSources(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const std::size_t catalogSize = std::min<std::size_t>(size - 2, data[0] << 8 | data[1]);
    const QByteArray catalog(reinterpret_cast<const char*>(data + 2), qsizetype(catalogSize));
    const QByteArray font(reinterpret_cast<const char*>(data + 2 + catalogSize),
                          qsizetype(size - 2 - catalogSize));

    // The builder writes with QSaveFile, which syncs every file to disk; a
    // folder in memory keeps that from slowing the run to a crawl.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/kestrova-fuzz-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/kestrova-fuzz-XXXXXX"));
    require(dir.isValid(), "no temporary folder");
    const QString from = dir.filePath(QStringLiteral("source"));
    const QString to = dir.filePath(QStringLiteral("out"));
    QDir(from).removeRecursively();
    QDir(to).removeRecursively();
    QDir().mkpath(from + QStringLiteral("/fonts"));
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        require(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size(),
                "cannot write the source folder");
    };
    write(from + QStringLiteral("/catalog.json"), catalog);
    write(from + QStringLiteral("/fonts/a.ttf"), font);

    const std::optional<DisplayFonts::Error> error =
        DisplayFonts::make(from, to, {QStringLiteral("Lobster")});
    if (error) {
        require(!error->description.isEmpty(), "an error without a description");
        return;
    }
    QFile written(to + QStringLiteral("/catalog.json"));
    require(written.open(QIODevice::ReadOnly), "no catalogue after a success");
    const QJsonDocument json = QJsonDocument::fromJson(written.readAll());
    require(json.isArray(), "the written catalogue is not an array");
    QStringList listed;
    for (const QJsonValue& entry : json.array())
        listed.append(entry.toObject().value(QStringLiteral("file")).toString());
    for (const QString& file : listed) {
        QFile f(to + QLatin1Char('/') + file);
        require(f.open(QIODevice::ReadOnly), "a listed font was not written");
        require(FontFace::fromData(f.readAll()) != nullptr, "a written font does not load");
    }
    QStringList files = QDir(to).entryList(QDir::Files);
    files.removeAll(QStringLiteral("catalog.json"));
    files.sort();
    listed.removeDuplicates();
    listed.sort();
    require(files == listed, "the written files and the catalogue differ");
}

} // namespace kestrova::fuzz
