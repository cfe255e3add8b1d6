// A save is durable when it says so: after the temporary file has been
// renamed over the target, the target's folder is synced, so that the
// rename itself survives a power cut.
//
// This program's own fsync() stands in front of the C library's (the
// writer is linked into it statically): it notes what each call syncs and
// what the target holds at that moment, then syncs for real.
#include "platform/AtomicFile.h"
#include "support/FileHelpers.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace {

struct Sync {
    std::string path;   // what the descriptor names
    std::string target; // the watched file's bytes at the time
};

std::vector<Sync> syncs;
std::string watched;

std::string read(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "(missing)";
    std::string out;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    std::fclose(f);
    return out;
}

} // namespace

extern "C" int fsync(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX] = {};
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (!watched.empty())
        syncs.push_back({std::string(path, length > 0 ? size_t(length) : 0), read(watched)});
    return int(::syscall(SYS_fsync, fd));
}

TEST(AtomicFileSync, TheFolderIsSyncedAfterTheRename) {
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.kestrova");
    kestrova::testing::put(path, "old contents");
    const std::string folder = QFileInfo(dir.path()).canonicalFilePath().toStdString();
    watched = path.toStdString();
    syncs.clear();
    QString why;
    const bool written = kestrova::writeAtomically(path, "new contents", why);
    watched.clear();
    ASSERT_TRUE(written) << why.toStdString();

    bool folderSynced = false;
    for (const Sync& sync : syncs)
        if (sync.path == folder) {
            // Synced once the target's name points at the new file.
            EXPECT_EQ(sync.target, "new contents");
            folderSynced = true;
        }
    EXPECT_TRUE(folderSynced);
}
