#include "app/CommandLine.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace kestrova;

namespace {

CommandLine parse(std::vector<const char*> args) {
    args.insert(args.begin(), "kestrova");
    return CommandLine::parse(int(args.size()), args.data());
}

} // namespace

TEST(CommandLine, ExactPatternsSelectTheModes) {
    CommandLine fonts = parse({"--make-display-fonts", "/src", "/dst"});
    EXPECT_EQ(fonts.mode, CommandLine::Mode::makeDisplayFonts);
    EXPECT_EQ(fonts.source, QStringLiteral("/src"));
    EXPECT_EQ(fonts.target, QStringLiteral("/dst"));

    CommandLine icon = parse({"--make-icon", "/out"});
    EXPECT_EQ(icon.mode, CommandLine::Mode::makeIcon);
    EXPECT_EQ(icon.target, QStringLiteral("/out"));
}

TEST(CommandLine, AnyOtherCommandLineStartsTheApplication) {
    const std::vector<std::vector<const char*>> cases = {
        {},
        {"--make-icon", "/out", "extra"},
        {"--make-display-fonts", "/src"},
        {"--make-icon", "/a", "/b"},
        {"--MAKE-ICON", "/out"},
        {"--make-icon=", "/out"},
        {"document.kestrova"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c).mode, CommandLine::Mode::interactive);
}

TEST(CommandLine, RelativePathsResolveAgainstTheWorkingFolder) {
    CommandLine icon = parse({"--make-icon", "icons"});
    EXPECT_EQ(icon.target, QDir::current().absoluteFilePath(QStringLiteral("icons")));
}

TEST(Program, InteractiveStartStaysUpWithoutADisplay) {
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QTemporaryDir home;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path());
    proc.setProcessEnvironment(env);
    proc.start(QStringLiteral(KESTROVA_BINARY_DIR "/kestrova"), {});
    ASSERT_TRUE(proc.waitForStarted(10000));
    // Still running after a while: it reached the event loop and stayed there.
    EXPECT_FALSE(proc.waitForFinished(1500)) << proc.readAllStandardError().constData();
    EXPECT_EQ(proc.state(), QProcess::Running);
    proc.kill();
    proc.waitForFinished(5000);
}
