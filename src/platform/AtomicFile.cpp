#include "platform/AtomicFile.h"

#include <QSaveFile>

namespace kestrova {

bool writeAtomically(const QString& path, const QByteArray& bytes, QString& why) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        why = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        why = file.errorString();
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
