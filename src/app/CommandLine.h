#pragma once
// The program's command-line modes.

#include <QString>
#include <QStringList>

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

    // The interactive start's arguments, once Qt has taken its own options
    // out (the program path left off): the documents to open, as absolute
    // paths, or the first option that is not one of ours. "--" ends the
    // options; a lone "-" is a file name.
    struct Documents {
        QStringList files;
        QString unknownOption;
    };
    static Documents documents(const QStringList& arguments);
};

// Writes the short usage, naming the option that was not understood, to
// standard error; returns the exit status for a wrong command line (2).
int usageError(const QString& unknownOption);

// Each returns the process exit status.
int runMakeDisplayFonts(const QString& source, const QString& target);
int runMakeIcon(const QString& folder);

} // namespace kestrova
