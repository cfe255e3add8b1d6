#include "app/Application.h"

#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/ProcessSignals.h"
#include "app/SingleInstance.h"
#include "app/WidgetFeedback.h"
#include "platform/AppFolders.h"
#include "platform/DocumentController.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <QTimer>

#include <cstdio>

namespace kestrova {

namespace {

// The feedback while the program ends on a signal: nobody is there to
// answer, so alerts go to standard error, and a file changed by another
// program gets the answer that keeps both versions ("Save a Copy": the
// edits beside the file, the file as the other program left it).
class UnattendedFeedback final : public Feedback {
public:
    void beep() override {}
    void alert(const QString& title, const QString& message) override {
        std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), message.toUtf8().constData());
    }
    int ask(const QString& title, const QString& message, const QStringList& answers) override {
        alert(title, message);
        const qsizetype keepBoth = answers.indexOf(QStringLiteral("Save a Copy"));
        return int(keepBoth >= 0 ? keepBoth : answers.size() - 1);
    }
};

// SIGTERM or SIGHUP: the session is ending (logout, shutdown, a closed
// terminal) and nobody is there to answer a question. Every document's
// edits are autosaved (titled ones into their files, untitled ones into
// the data folder, from where the next start brings them back), a failure
// is written to standard error instead of waiting in an alert, and the
// program ends without asking anything.
void keepEditsAndEnd(AppDelegate& delegate, bool& ended) {
    ended = true;
    if (delegate.autosaves()) {
        Feedback& previous = Feedback::shared();
        UnattendedFeedback unattended;
        Feedback::install(&unattended);
        DocumentController& controller = delegate.documentController();
        for (DocumentBase* document : controller.documents())
            controller.autosaveDocument(*document);
        Feedback::install(&previous);
    }
    // Leaves every event loop, an open alert's too, without closing the
    // windows (which would ask about unsaved edits).
    QCoreApplication::exit(0);
}

} // namespace

int runApplication(int argc, char** argv, const ApplicationHooks& hooks) {
    // A write past the file-size limit fails (and is told) instead of
    // ending the process.
    processSignals::ignoreFileSizeLimit();
    // The command-line modes are decided before anything else starts; any
    // other command line starts the interactive application.
    const CommandLine cl = CommandLine::parse(argc, argv);
    switch (cl.mode) {
    case CommandLine::Mode::makeDisplayFonts:
        return runMakeDisplayFonts(cl.source, cl.target);
    case CommandLine::Mode::makeIcon:
        return runMakeIcon(cl.target);
    case CommandLine::Mode::interactive:
        break;
    }

    QApplication app(argc, argv); // keeps a reference to argc while it lives
    // Qt has taken its own options out; of the rest only documents are ours.
    const CommandLine::Documents arguments =
        CommandLine::documents(QApplication::arguments().mid(1));
    if (!arguments.unknownOption.isEmpty()) return usageError(arguments.unknownOption);
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    QApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationVersion(QStringLiteral(KESTROVA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("kestrova"));
    // Before anything reads its data: what an earlier version kept in the
    // doubled Kestrova/Kestrova folders moves into the one folder.
    AppFolders::adoptEarlierFolders();
    // One program per user: a later start hands its documents to the
    // running one and ends. Developer runs and test drivers always run on
    // their own.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const bool single = !hooks.didFinishLaunching && !AppDelegate::isDeveloperRun(env);
    SingleInstance instance;
    if (single && instance.start(SingleInstance::serverName(), arguments.files) ==
                      SingleInstance::Start::handedOff)
        return 0;
    WidgetFeedback feedback;
    Feedback::install(&feedback);
    int status = 0;
    {
        AppDelegate delegate(env);
        if (hooks.snapshot) delegate.setSnapshotHandler(hooks.snapshot);
        instance.setReceiver(
            [&delegate](const QStringList& handed) { delegate.openHandedFiles(handed); });
        // A signal taken in an alert's loop during the launch ends the
        // program before its own loop starts.
        bool ended = false;
        const TerminationSignals termination(
            [&delegate, &ended](int) { keepEditsAndEnd(delegate, ended); });
        // Documents named on the command line open instead of an untitled one.
        delegate.applicationDidFinishLaunching(arguments.files);
        if (hooks.didFinishLaunching)
            QTimer::singleShot(0, &delegate,
                               [&hooks, &delegate] { hooks.didFinishLaunching(delegate); });
        if (!ended) status = app.exec();
        instance.setReceiver({});
    }
    Feedback::install(nullptr);
    return status;
}

} // namespace kestrova
