// Program entry: the command-line modes are decided before anything else
// starts; any other command line starts the interactive application.
#include "app/CommandLine.h"
#include "app/WidgetFeedback.h"

#include <QApplication>
#include <QMainWindow>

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
    WidgetFeedback feedback;
    Feedback::install(&feedback);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestrova"));
    window.resize(1280, 820);
    window.setMinimumSize(900, 560);
    window.show();
    const int status = app.exec();
    Feedback::install(nullptr);
    return status;
}
