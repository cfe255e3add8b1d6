#include "platform/AtomicFile.h"
#include "support/FileHelpers.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrova;
using kestrova::testing::contents;
using kestrova::testing::FileSizeLimit;
using kestrova::testing::put;

namespace {

struct Case {
    qint64 size;  // bytes to write
    rlim_t limit; // largest file the disk takes
    bool fits;
};

// The writer buffers 16 KiB: sizes on both sides of it, with the disk
// filling inside the buffered tail or inside an earlier chunk.
const Case cases[] = {
    {10 * 1024, 4 * 1024, false},  {15 * 1024, 12 * 1024, false}, {40 * 1024, 36 * 1024, false},
    {40 * 1024, 20 * 1024, false}, {200 * 1024, 8 * 1024, false}, {10 * 1024, 64 * 1024, true},
    {40 * 1024, 64 * 1024, true},
};

} // namespace

TEST(AtomicFile, AWriteThatDoesNotFitFailsAndKeepsTheOldFile) {
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << " bytes, limit " << c.limit);
        QTemporaryDir dir;
        const QString path = dir.filePath("doc.kestrova");
        put(path, "old contents");
        const QByteArray bytes(c.size, 'x');
        QString why;
        bool written = false;
        {
            FileSizeLimit limit(c.limit);
            written = writeAtomically(path, bytes, why);
        }
        EXPECT_EQ(written, c.fits);
        if (c.fits) {
            EXPECT_EQ(contents(path), bytes);
            EXPECT_TRUE(why.isEmpty());
        } else {
            EXPECT_EQ(contents(path), "old contents");
            EXPECT_EQ(why, "The file would be larger than this system lets it be.");
        }
        // No temporary file is left beside the target.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"doc.kestrova"});
    }
}
