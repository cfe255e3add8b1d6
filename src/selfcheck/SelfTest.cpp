#include "selfcheck/SelfTest.h"

#include "document/Document.h"
#include "platform/UndoManager.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cmath>
#include <cstdio>

namespace kestrova {
namespace selfcheck {

QString reportLine(const QString& name, bool pass, const QString& detail) {
    QString line = (pass ? QStringLiteral("PASS ") : QStringLiteral("FAIL ")) + name;
    if (!detail.isEmpty()) line += QStringLiteral("  (") + detail + QLatin1Char(')');
    // One line per check, whatever a detail quotes (an exported file's
    // first characters hold line breaks).
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

QString summaryLine(int failures) {
    return failures == 0 ? QStringLiteral("ALL PASSED")
                         : QString::number(failures) + QStringLiteral(" FAILED");
}

bool close(const Rect& a, const Rect& b, double tolerance) {
    return std::abs(a.width() - b.width()) < tolerance &&
           std::abs(a.height() - b.height()) < tolerance;
}

QString fmt(const Rect& r) {
    return QString::asprintf("%.3f × %.3f", r.width(), r.height());
}

UndoGroup undoGroupOf(Document& document) {
    UndoManager* undo = document.undoManager();
    return [undo](const std::function<void()>& step) {
        if (undo) undo->closeGroup();
        step();
        if (undo) undo->closeGroup();
    };
}

} // namespace selfcheck

int SelfTest::runChecks(Document& document, const QString& outDir, const selfcheck::Check& check) {
    int failures = 0;
    const selfcheck::Check counting = [&](const QString& name, bool pass, const QString& detail) {
        if (!pass) ++failures;
        check(name, pass, detail);
    };
    // Each command below runs in an explicit group: whatever the event loop
    // left open is closed first.
    if (UndoManager* undo = document.undoManager()) undo->closeGroup();
    const selfcheck::UndoGroup undoGroup = selfcheck::undoGroupOf(document);

    modelChecks(document, counting, undoGroup, outDir);
    traceChecks(document, counting, undoGroup);
    outlineChecks(document, counting, undoGroup);
    dieLineChecks(document, counting, undoGroup);
    interfaceChecks(document, counting, undoGroup, outDir);
    return failures;
}

void SelfTest::run(Document& document, const QString& outDir) {
    // Every line is out the moment it is printed, also when a later check
    // hangs or the process dies.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const auto print = [](const QString& line) {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    };
    const int failures =
        runChecks(document, outDir, [&](const QString& name, bool pass, const QString& detail) {
            print(selfcheck::reportLine(name, pass, detail));
        });
    print(selfcheck::summaryLine(failures));
    // The run's edits are not the user's: closing the window asks nothing.
    if (UndoManager* undo = document.undoManager()) {
        undo->closeGroup();
        undo->markSaved();
    }
    document.stateChanged();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

} // namespace kestrova
