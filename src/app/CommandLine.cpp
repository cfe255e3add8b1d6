#include "app/CommandLine.h"

#include "app/AppIcon.h"
#include "text/DisplayFonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <memory>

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

CommandLine::Documents CommandLine::documents(const QStringList& arguments) {
    Documents out;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
            out.unknownOption = argument;
            out.files.clear();
            return out;
        }
        out.files.append(QFileInfo(argument).absoluteFilePath());
    }
    return out;
}

int usageError(const QString& unknownOption) {
    const QByteArray text = "kestrova: unknown option " + unknownOption.toLocal8Bit() +
                            "\n"
                            "usage: kestrova [FILE.kestrova ...]\n"
                            "       kestrova --make-icon FOLDER\n"
                            "       kestrova --make-display-fonts SOURCE TARGET\n";
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
    return 2;
}

int runMakeDisplayFonts(const QString& source, const QString& target) {
    // The font store behind the clash check wants the application's names for
    // its folders; no event loop is ever started.
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "kestrova";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Kestrova"));
        QCoreApplication::setOrganizationName(QStringLiteral("Kestrova"));
    }
    if (auto error = DisplayFonts::make(source, target)) {
        const QByteArray line = "Vask Display: " + error->description.toUtf8() + "\n";
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
        return 1;
    }
    return 0;
}

int runMakeIcon(const QString& folder) {
    // A file that cannot be written does not stop the others and does not
    // change the exit status, but it is said on standard error so that a
    // build step relying on the icons sees why they are missing.
    for (const QString& path : AppIcon::writeSet(folder)) {
        const QByteArray line = "kestrova: cannot write " + path.toUtf8() + "\n";
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
    std::fflush(stderr);
    return 0;
}

} // namespace kestrova
