#include "platform/AtomicFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kestrova {

namespace {

// Makes the rename durable: the new file's name lives in its folder, which
// is synced in turn. False, with the reason, when the disk does not confirm
// it; a file system that cannot sync a folder (EINVAL) needs no more.
bool syncFolder(const QString& folder, QString& why) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true; // nothing to sync through; the rename itself succeeded
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    if (!synced)
        why = QStringLiteral("The disk did not confirm the write: %1.")
                  .arg(QString::fromLocal8Bit(std::strerror(error)));
    return synced;
}

} // namespace

bool writeAtomically(const QString& path, const QByteArray& bytes, QString& why,
                     std::optional<QFileDevice::Permissions> permissions) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        why = file.errorString();
        return false;
    }
    if (permissions && !file.setPermissions(*permissions)) {
        why = file.errorString();
        file.cancelWriting();
        return false;
    }
    // QSaveFile keeps up to 16 KiB in its buffer and commit() does not look
    // at the outcome of the last flush: a write that no longer fits would
    // replace the target with a short file. Every byte is flushed here
    // before the temporary file may replace the target. A write cut short
    // by the file-size limit leaves Qt without a reason ("Unknown error"):
    // the system's is taken then.
    errno = 0;
    const bool whole =
        file.write(bytes) == bytes.size() && file.flush() && file.error() == QFileDevice::NoError;
    if (!whole) {
        const int error = errno;
        if (error == EFBIG)
            why = QStringLiteral("The file would be larger than this system lets it be.");
        else if (file.error() != QFileDevice::NoError)
            why = file.errorString();
        else
            why = QStringLiteral("Not all of the file could be written.");
        file.cancelWriting();
        return false;
    }
    // commit() syncs the data before renaming the temporary file over the
    // target; the folder is synced after it.
    if (!file.commit()) {
        why = file.errorString();
        return false;
    }
    return syncFolder(QFileInfo(path).absolutePath(), why);
}

} // namespace kestrova
