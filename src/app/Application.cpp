#include "app/Application.h"

#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/SingleInstance.h"
#include "app/WidgetFeedback.h"
#include "platform/AppFolders.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <QTimer>

namespace kestrova {

int runApplication(int argc, char** argv, const ApplicationHooks& hooks) {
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
    const bool single = !hooks.didFinishLaunching &&
                        !env.contains(QStringLiteral("KESTROVA_SNAPSHOT")) &&
                        !env.contains(QStringLiteral("KESTROVA_SCENE"));
    const QString serverName = SingleInstance::serverName();
    if (single && SingleInstance::handOff(serverName, arguments.files)) return 0;
    WidgetFeedback feedback;
    Feedback::install(&feedback);
    int status = 0;
    {
        AppDelegate delegate(env);
        if (hooks.snapshot) delegate.setSnapshotHandler(hooks.snapshot);
        SingleInstance instance(
            [&delegate](const QStringList& handed) { delegate.openHandedFiles(handed); });
        if (single) instance.listen(serverName);
        // Documents named on the command line open instead of an untitled one.
        delegate.applicationDidFinishLaunching(arguments.files);
        if (hooks.didFinishLaunching)
            QTimer::singleShot(0, &delegate,
                               [&hooks, &delegate] { hooks.didFinishLaunching(delegate); });
        status = app.exec();
    }
    Feedback::install(nullptr);
    return status;
}

} // namespace kestrova
