#pragma once
// The program's command-line modes.

#include <QString>

namespace kestrova {

struct CommandLine {
    enum class Mode { interactive, makeDisplayFonts, makeIcon };
    Mode mode = Mode::interactive;
    QString source; // display-font mode: the source folder
    QString target; // display-font mode: the target folder; icon mode: the output folder

    // Exactly "--make-display-fonts <from> <to>" or "--make-icon <dir>"
    // (argument counts include the program path); anything else is the
    // interactive start. Relative paths resolve against the working folder.
    static CommandLine parse(int argc, const char* const* argv);
};

// Each returns the process exit status.
int runMakeDisplayFonts(const QString& source, const QString& target);
int runMakeIcon(const QString& folder);

} // namespace kestrova
