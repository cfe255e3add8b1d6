#pragma once
// Helpers shared by the font store tests: temporary folders, small catalogue
// files and real font bytes from the Debian font packages.

#include "model/TextSpec.h"
#include "text/FontStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace kestrova::test {

inline const QString robotoRegular =
    QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf");
inline const QString robotoBoldItalic =
    QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-BoldItalic.ttf");
inline const QString dejaVuSansBold =
    QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");

// A text in Roboto Regular (the face these stores hold as "400") at the
// size, its lines 1.2 sizes apart, set left without tracking.
inline TextSpec robotoText(const QString& string, double size) {
    TextSpec text;
    text.string = string;
    text.family = QStringLiteral("Roboto");
    text.variant = QStringLiteral("400");
    text.size = size;
    text.lineHeight = 1.2;
    return text;
}

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeAll(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

inline void setModified(const QString& path, const QDateTime& when) {
    QFile file(path);
    if (file.open(QIODevice::ReadWrite)) file.setFileTime(when, QFileDevice::FileModificationTime);
}

// A compact catalogue of (family, category, variants).
struct CatalogEntry {
    QString family;
    QString category;
    QStringList variants;
};

inline QByteArray compactCatalog(const QList<CatalogEntry>& entries) {
    QJsonArray array;
    for (const CatalogEntry& e : entries)
        array.append(QJsonObject{
            {"f", e.family}, {"c", e.category}, {"v", QJsonArray::fromStringList(e.variants)}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// A store configuration whose folders lie in `dir`, with no catalogue
// candidates, no display fonts and no network until the test adds them.
inline FontStore::Config emptyConfig(const QTemporaryDir& dir) {
    FontStore::Config config;
    config.supportDir = dir.filePath("Support");
    config.previewDir = dir.filePath("Caches/Previews");
    config.refreshCatalog = false;
    return config;
}

// An offline store in `dir` whose catalogue lists `entries`, holding
// Roboto Regular in its cache as "400"; other fonts stay missing until a
// test writes them to fontFilePath(). Null when a file could not be written.
inline std::unique_ptr<FontStore> storeWithRoboto(const QTemporaryDir& dir,
                                                  const QList<CatalogEntry>& entries) {
    FontStore::Config config = emptyConfig(dir);
    config.shippedCatalog = dir.filePath("fonts.json");
    if (!writeAll(config.shippedCatalog, compactCatalog(entries))) return nullptr;
    auto store = std::make_unique<FontStore>(config);
    if (!writeAll(store->fontFilePath("Roboto", "400"), readAll(robotoRegular))) return nullptr;
    return store;
}

// The same with a catalogue of Roboto alone, in `variants`.
inline std::unique_ptr<FontStore> robotoStore(const QTemporaryDir& dir,
                                              const QStringList& variants = {"400"}) {
    return storeWithRoboto(dir, {{"Roboto", "Sans Serif", variants}});
}

// Makes such a store the shared one. False when a file could not be written.
inline bool installRobotoStore(const QTemporaryDir& dir, const QList<CatalogEntry>& entries) {
    auto store = storeWithRoboto(dir, entries);
    if (!store) return false;
    FontStore::setShared(std::move(store));
    return true;
}

} // namespace kestrova::test
