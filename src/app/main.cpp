// Program entry: the command-line modes are decided before anything else
// starts; any other command line starts the interactive application.
#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "app/WidgetFeedback.h"
#include "selfcheck/SnapshotMode.h"

#include <QApplication>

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
    QApplication::setDesktopFileName(QStringLiteral("kestrova"));
    WidgetFeedback feedback;
    Feedback::install(&feedback);
    int status = 0;
    {
        AppDelegate delegate; // copies the environment
        // The snapshot mode reads its scene afresh from the environment.
        delegate.setSnapshotHandler([](const QString& path) { snapshot::start(path); });
        // Documents named on the command line open instead of an untitled one.
        QStringList files = QApplication::arguments().mid(1);
        delegate.applicationDidFinishLaunching(files);
        status = app.exec();
    }
    Feedback::install(nullptr);
    return status;
}
