#include "platform/AtomicFile.h"

#include <QSaveFile>

namespace kestrova {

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
    // replace the target with a short file. Every byte is flushed here and
    // the temporary file's size checked before it may replace the target.
    const bool whole = file.write(bytes) == bytes.size() && file.flush() &&
                       file.error() == QFileDevice::NoError && file.size() == bytes.size();
    if (!whole) {
        why = file.error() != QFileDevice::NoError
                  ? file.errorString()
                  : QStringLiteral("Not all of the file could be written.");
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        why = file.errorString();
        return false;
    }
    return true;
}

} // namespace kestrova
