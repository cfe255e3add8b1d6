/*
 * Places the data and cache folders under Qt's generic locations and merges the earlier folders
 * into them. adoptEarlierFolders() pairs an old location with a new one for each kind, and adopt()
 * rejects pairs with nothing to move. moveInto() then renames entries across, going deeper where
 * both sides hold a real folder.
 */
#include "platform/AppFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kestrova::AppFolders {

namespace {

QString inside(QStandardPaths::StandardLocation base) {
    const QString root = QStandardPaths::writableLocation(base);
    const QString name = QCoreApplication::applicationName();
    // An empty root stays empty, which adopt() takes as nothing to do.
    if (root.isEmpty() || name.isEmpty()) return root;
    return QDir(root).filePath(name);
}

// Moves every entry of `from` into `to`, merging folders both hold, and
// removes `from` when nothing is left in it. `keep` is never moved (the
// earlier folder can lie inside the new one).
void moveInto(const QString& from, const QString& to, const QString& keep) {
    if (!QDir().mkpath(to)) return;
    const QFileInfoList entries = QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                           QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString target = QDir(to).filePath(entry.fileName());
        // With /s/K/K moving into /s/K, an entry named K would have the folder being emptied as
        // its target.
        if (QDir::cleanPath(target) == keep) continue;
        const QFileInfo there(target);
        if (!there.exists() && !there.isSymLink())
            QDir().rename(entry.absoluteFilePath(), target);
        else if (entry.isDir() && !entry.isSymLink() && there.isDir() && !there.isSymLink())
            moveInto(entry.absoluteFilePath(), target, keep);
    }
    // rmdir() removes nothing but an empty folder, so entries left behind keep `from` in place.
    QDir().rmdir(from);
}

void adopt(QStandardPaths::StandardLocation earlier, QStandardPaths::StandardLocation base) {
    const QString old = QDir::cleanPath(QStandardPaths::writableLocation(earlier));
    const QString now = QDir::cleanPath(inside(base));
    if (old.isEmpty() || now.isEmpty() || old == now || !QFileInfo(old).isDir()) return;
    moveInto(old, now, old);
}

} // namespace

QString data() {
    return inside(QStandardPaths::GenericDataLocation);
}

QString cache() {
    return inside(QStandardPaths::GenericCacheLocation);
}

void adoptEarlierFolders() {
    adopt(QStandardPaths::AppDataLocation, QStandardPaths::GenericDataLocation);
    adopt(QStandardPaths::CacheLocation, QStandardPaths::GenericCacheLocation);
}

} // namespace kestrova::AppFolders
