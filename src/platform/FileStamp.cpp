/*
 * Stats a path for its size, time and identity, and hashes bytes the caller already holds, so file
 * contents are never read here.
 */
#include "platform/FileStamp.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>

namespace kestrova {

FileStamp FileStamp::look(const QString& path) {
    FileStamp stamp;
    struct stat st {};
    // stat follows symbolic links, so a link is judged by its target; a directory stays unknown,
    // like a missing file.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return stamp;
    stamp.known = true;
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    stamp.inode = quint64(st.st_ino);
    stamp.device = quint64(st.st_dev);
    return stamp;
}

FileStamp FileStamp::of(const QString& path, const QByteArray& bytes) {
    FileStamp stamp = look(path);
    if (stamp.known) stamp.hash = hashOf(bytes);
    return stamp;
}

QByteArray FileStamp::hashOf(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

bool FileStamp::sameLook(const FileStamp& other) const {
    // Two unknown stamps do not match; hash is not compared, as look() leaves it empty.
    return known && other.known && size == other.size && modifiedNs == other.modifiedNs &&
           inode == other.inode && device == other.device;
}

} // namespace kestrova
