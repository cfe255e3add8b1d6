// Program entry: the command-line modes are decided before anything else
// starts; any other command line starts the interactive application.
#include "app/CommandLine.h"
#include "app/UpdateConsole.h"
#include "app/UpdateDialogs.h"
#include "app/WidgetFeedback.h"

#include <QApplication>
#include <QMainWindow>
#include <QSettings>

#include <cstdio>

int main(int argc, char** argv) {
    using namespace kestrova;
    CommandLine cl = CommandLine::parse(argc, argv);
    switch (cl.mode) {
    case CommandLine::Mode::makeDisplayFonts:
        return runMakeDisplayFonts(cl.source, cl.target);
    case CommandLine::Mode::makeIcon:
        return runMakeIcon(cl.target);
    case CommandLine::Mode::interactive:
        break;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrova"));
    QApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QApplication::setApplicationVersion(QStringLiteral(KESTROVA_VERSION));
    WidgetFeedback feedback;
    Feedback::install(&feedback);

    // The environment is read once, at launch.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    UpdateConsole updateConsole(env);
    UpdateDialogs updateDialogs;
    UpdateController::Config updateConfig;
    updateConfig.currentVersion = QApplication::applicationVersion();
    updateConfig.defaultFeed =
        QSettings()
            .value(QLatin1String(UpdateController::feedKey), UpdateController::productionFeed())
            .toUrl();
    updateConfig.mayAsk = !env.contains(QStringLiteral("KESTROVA_SCENE")) &&
                          !env.contains(QStringLiteral("KESTROVA_SNAPSHOT"));
    UpdateController updates(updateConfig, &updateConsole, &updateDialogs,
                             UpdateLaunch::startsUpdater(env));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestrova"));
    window.resize(1280, 820);
    window.setMinimumSize(900, 560);
    window.show();
    if (UpdateLaunch::isUpdateTest(env))
        UpdateLaunch::runUpdateTest(updates, updateConsole, env,
                                    QApplication::applicationVersion());
    const int status = app.exec();
    Feedback::install(nullptr);
    return status;
}
