/*
 * Checks how the program sorts its arguments, first by calling CommandLine in the test's own
 * process, then by starting the built binary. CommandLine::parse picks a mode from the whole
 * argument list and falls back to interactive, while CommandLine::documents takes a list without
 * the program's name and yields either files or a refused option. The process tests need the
 * kestrova binary to exist already, and run it on Qt's offscreen platform with its configuration,
 * data and cache folders in a temporary one.
 */
#include "app/CommandLine.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace kestrova;

namespace {

// Puts the program's name in front as argv[0], so the tests list just the words a user types. The
// list is taken by value, so the insertion leaves a caller's table as it was.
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
    // The rows that begin with a mode's word each miss it narrowly: a word too many or too few,
    // capitals, or a trailing "=". With "/a" and "/b" the count fits --make-display-fonts but the
    // name does not.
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

TEST(CommandLine, OnlyFileArgumentsAreDocumentsAndOptionsAreRefused) {
    const QString cwd = QDir::currentPath();
    struct Case {
        QStringList arguments;
        QStringList files;
        QString unknown;
    };
    // A refused option empties the file list even when a document came before it, as with
    // "a.kestrova --version". Mode words with the wrong count are refused by name. After "--" a
    // word with dashes is a file, and so is a lone "-".
    const Case cases[] = {
        {{}, {}, {}},
        {{"a.kestrova", "/tmp/b.kestrova"}, {cwd + "/a.kestrova", "/tmp/b.kestrova"}, {}},
        {{"--help"}, {}, "--help"},
        {{"-h"}, {}, "-h"},
        {{"a.kestrova", "--version"}, {}, "--version"},
        {{"--make-icon", "/out", "extra"}, {}, "--make-icon"},
        {{"--make-display-fonts", "/src"}, {}, "--make-display-fonts"},
        {{"--", "--odd-name.kestrova"}, {cwd + "/--odd-name.kestrova"}, {}},
        {{"-"}, {cwd + "/-"}, {}},
    };
    for (const Case& c : cases) {
        const CommandLine::Documents got = CommandLine::documents(c.arguments);
        EXPECT_EQ(got.files, c.files) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(got.unknownOption, c.unknown) << c.arguments.join(' ').toStdString();
    }
}

// Options that are not ours end the program at once with the usage on
// standard error and status 2: no window, no alert per word.
TEST(Program, UnknownOptionsPrintTheUsageAndExitWithTwo) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath("config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath("data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath("cache"));
    // The icon row has one word too many, so it must be refused before anything is written to its
    // target; the check for the "icons" folder below relies on this.
    for (const QStringList& arguments :
         {QStringList{"--help"}, QStringList{"--make-icon", home.filePath("icons"), "extra"},
          QStringList{"drawing.kestrova", "--bogus"}}) {
        QProcess proc;
        proc.setProcessEnvironment(env);
        proc.start(QStringLiteral(KESTROVA_BINARY_DIR "/kestrova"), arguments);
        ASSERT_TRUE(proc.waitForStarted(10000));
        const bool ended = proc.waitForFinished(15000);
        // ASSERT_TRUE leaves the test at once, so a child that hangs is killed and waited for
        // before the assertion.
        if (!ended) {
            proc.kill();
            proc.waitForFinished(5000);
        }
        ASSERT_TRUE(ended) << arguments.join(' ').toStdString() << " kept running";
        // The exit code means something only after a normal exit, so a crash is told apart first.
        EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(proc.exitCode(), 2) << arguments.join(' ').toStdString();
        const QString err = QString::fromLocal8Bit(proc.readAllStandardError());
        EXPECT_TRUE(err.contains(QStringLiteral("unknown option"))) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("usage: kestrova"))) << err.toStdString();
        EXPECT_TRUE(proc.readAllStandardOutput().isEmpty());
        EXPECT_FALSE(QDir(home.filePath("icons")).exists());
    }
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
    // waitForFinished also returns false for a process that had already ended, so the state is
    // what proves it is still running.
    EXPECT_EQ(proc.state(), QProcess::Running);
    proc.kill();
    // The temporary folder is declared after the process and so is removed first; the wait gives
    // the killed child time to go before that.
    proc.waitForFinished(5000);
}
