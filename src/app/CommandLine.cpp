#include "app/CommandLine.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace kestrova {

namespace {
QString absolute(const char* path) {
    return QFileInfo(QString::fromLocal8Bit(path)).absoluteFilePath();
}
} // namespace

CommandLine CommandLine::parse(int argc, const char* const* argv) {
    CommandLine cl;
    if (argc == 4 && std::strcmp(argv[1], "--make-display-fonts") == 0) {
        cl.mode = Mode::makeDisplayFonts;
        cl.source = absolute(argv[2]);
        cl.target = absolute(argv[3]);
    } else if (argc == 3 && std::strcmp(argv[1], "--make-icon") == 0) {
        cl.mode = Mode::makeIcon;
        cl.target = absolute(argv[2]);
    }
    return cl;
}

int runMakeDisplayFonts(const QString&, const QString&) {
    std::fputs("Vask Display: not available yet\n", stderr);
    return 1;
}

int runMakeIcon(const QString& folder) {
    // The icon set arrives with the icon drawing; the folder is still made
    // and the mode still ends with 0.
    QDir().mkpath(folder);
    return 0;
}

} // namespace kestrova
