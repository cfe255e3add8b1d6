#pragma once
// The program's start-up: the command-line modes, else the interactive
// application (application object, names, feedback, the delegate's launch
// and the event loop). main() calls it with no hooks; a driver that runs the
// real program from the outside passes its own.

#include <QString>

#include <functional>

namespace kestrova {

class AppDelegate;

struct ApplicationHooks {
    // Runs once, on the event loop's first pass after the launch has
    // finished: the documents are open and their windows shown.
    std::function<void(AppDelegate&)> didFinishLaunching;
    // The snapshot mode, called with the output path 0.8 s after launch
    // when "KESTROVA_SNAPSHOT" is set (the developer runs live above the
    // application library).
    std::function<void(const QString&)> snapshot;
};

// Runs the program for its command line; returns the process exit status.
int runApplication(int argc, char** argv, const ApplicationHooks& hooks = {});

} // namespace kestrova
