// A later start of the program, reduced to its single-instance step, for
// the tests that need several real processes at once:
//
//   kestrova_instance_start handoff <socket> <timeout ms> <files…>
//       hands the files over as a start does; prints "taken" or "alone";
//   kestrova_instance_start generated <socket> <timeout ms> <count> <length>
//       the same with <count> made-up names of <length> characters each;
//   kestrova_instance_start start <socket> <files…>
//       prints "ready", waits for a line on standard input (so that several
//       starts can be let go at once), then starts as the program does:
//       prints "handed", "alone" or "listening"; a listener then prints
//       each hand-off it takes as one line of JSON until its standard
//       input closes. It pauses 300 ms between finding no listener and
//       listening, so that starts let go together all meet there, and
//       waits up to 30 s for an answer, however loaded the machine.
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>

#include <cstdio>
#include <string>
#include <unistd.h>

using kestrova::SingleInstance;

namespace {

void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int usage() {
    say("usage: kestrova_instance_start handoff|generated|start <socket> …");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2) return usage();
    const QString& mode = args[0];
    const QString& name = args[1];
    if (mode == QLatin1String("handoff") && args.size() >= 3) {
        say(SingleInstance::handOff(name, args.mid(3), args[2].toInt()) ? "taken" : "alone");
        return 0;
    }
    if (mode == QLatin1String("generated") && args.size() == 5) {
        QStringList files;
        for (int i = 0; i < args[3].toInt(); ++i)
            files << QString::number(i).leftJustified(args[4].toInt(), QLatin1Char('x'));
        say(SingleInstance::handOff(name, files, args[2].toInt()) ? "taken" : "alone");
        return 0;
    }
    if (mode != QLatin1String("start")) return usage();

    say("ready");
    char go[16];
    if (!std::fgets(go, sizeof go, stdin)) return 1;
    SingleInstance instance([](const QStringList& files) {
        say(QJsonDocument(QJsonArray::fromStringList(files)).toJson(QJsonDocument::Compact));
    });
    const auto pause = [] { ::usleep(300 * 1000); };
    switch (instance.start(name, args.mid(2), 30000, pause)) {
    case SingleInstance::Start::handedOff:
        say("handed");
        return 0;
    case SingleInstance::Start::alone:
        say("alone");
        return 0;
    case SingleInstance::Start::listening:
        say("listening");
        break;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) QCoreApplication::quit();
    });
    return app.exec();
}
