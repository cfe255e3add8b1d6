#pragma once
// Writing a whole file so that a failure never leaves it half written.

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace kestrova {

// Writes the bytes through a temporary file renamed over the target on
// success, so the target is either the old file or the whole new one. The
// data is synced before the rename and the folder after it: once this
// returns true, the new file survives a power cut. On failure returns false
// and sets `why` to the reason. A replaced file keeps its permissions;
// `permissions`, when given, are set instead before the file appears under
// its name (a private copy of a private file).
bool writeAtomically(const QString& path, const QByteArray& bytes, QString& why,
                     std::optional<QFileDevice::Permissions> permissions = std::nullopt);

} // namespace kestrova
