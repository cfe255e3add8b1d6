#pragma once
// What a file held when this program last read or wrote it: its size,
// modification time and identity on disk, and a hash of its contents.
// Enough to tell whether another program has rewritten or replaced the file
// since (editors and sync clients write elsewhere and rename over it).

#include <QByteArray>
#include <QString>

namespace kestrova {

struct FileStamp {
    bool known = false; // false: no file, or nothing recorded
    qint64 size = -1;
    qint64 modifiedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
    QByteArray hash; // SHA-256 of the contents; empty when not taken

    // The file as it is now, without its hash; not known when it is missing.
    static FileStamp look(const QString& path);
    // The file as it is now, with the hash of `bytes` (what was just read
    // from it or written into it).
    static FileStamp of(const QString& path, const QByteArray& bytes);
    static QByteArray hashOf(const QByteArray& bytes);

    // Same size, time and identity: the file was not touched in between.
    bool sameLook(const FileStamp& other) const;
};

} // namespace kestrova
