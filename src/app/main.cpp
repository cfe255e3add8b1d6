// Program entry: everything the program does at start-up lives in
// runApplication(), which a test driver runs the same way; the developer
// runs (snapshot scenes, self-check, performance run) come in through the
// snapshot hook.
#include "app/Application.h"
#include "selfcheck/SnapshotMode.h"

int main(int argc, char** argv) {
    kestrova::ApplicationHooks hooks;
    hooks.snapshot = [](const QString& path) { kestrova::snapshot::start(path); };
    return kestrova::runApplication(argc, argv, hooks);
}
