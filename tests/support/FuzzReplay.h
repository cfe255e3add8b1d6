#pragma once
// Replays every input kept under tests/fixtures/fuzz/<target>/ through the
// check of a fuzz target: a broken property fails the test with the input's
// name and the property's description.

#include "../../fuzz/targets/Require.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kestrova::test {

struct FuzzTarget {
    const char* name;
    std::function<void(const std::uint8_t*, std::size_t)> check;
};

// The number of inputs replayed.
inline int replayKeptInputs(const FuzzTarget& target) {
    const QDir dir(QStringLiteral(KESTROVA_FIXTURES_DIR "/fuzz/") + QLatin1String(target.name));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << name.toStdString();
            continue;
        }
        const QByteArray bytes = f.readAll();
        try {
            target.check(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         std::size_t(bytes.size()));
        } catch (const fuzz::PropertyBroken& e) {
            ADD_FAILURE() << target.name << "/" << name.toStdString() << ": " << e.what();
        }
    }
    return int(files.size());
}

} // namespace kestrova::test
