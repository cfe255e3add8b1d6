// The real program, started twice in one home as a file manager would: the
// second start hands its document to the running program and ends.
#include "document/Document.h"
#include "support/ProgramRun.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

using kestrova::test::ProgramRun;

namespace {

// Polls until `done` holds or the time is up.
bool within(int ms, const std::function<bool()>& done) {
    const qint64 end = QDateTime::currentMSecsSinceEpoch() + ms;
    while (QDateTime::currentMSecsSinceEpoch() < end) {
        if (done()) return true;
        QThread::msleep(50);
    }
    return done();
}

// Whether the running program listens for later starts: its socket is in
// the runtime folder.
bool listening(const ProgramRun& run) {
    for (const QFileInfo& f : QDir(run.runtimeDir()).entryInfoList(QDir::System | QDir::Files))
        if (f.fileName().startsWith(QStringLiteral("kestrova-"))) return true;
    return false;
}

} // namespace

TEST(SingleInstanceProgram, ASecondStartHandsItsDocumentToTheRunningProgram) {
    ProgramRun run;
    ASSERT_TRUE(run.ready()) << run.error().toStdString();
    QDir().mkpath(run.outputDir());
    const QString card = run.outputDir() + QStringLiteral("/card.kestrova");
    {
        QFile file(card);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kestrova::Document(kestrova::DocumentBase::Undo::none).data("kestrova"));
    }
    ProgramRun::Options first;
    first.timeoutMs = 60000;
    run.start(first);
    ASSERT_TRUE(within(20000, [&] { return listening(run) || run.done(); }));
    ASSERT_FALSE(run.done()) << "the first program ended by itself";

    const ProgramRun::Result second = run.runAgain({card}, 20000);
    EXPECT_TRUE(second.started);
    EXPECT_TRUE(second.exitedNormally) << second.standardError.data();
    EXPECT_EQ(second.exitCode, 0);
    // The running program opened it: it heads the recent documents.
    EXPECT_TRUE(within(10000, [&] {
        return QSettings(run.settingsFile(), QSettings::IniFormat)
                   .value(QStringLiteral("recentDocuments"))
                   .toStringList()
                   .value(0) == card;
    }));
    EXPECT_FALSE(run.done()) << "the first program goes on";
}
