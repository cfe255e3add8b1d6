#pragma once

// SVG text rendered by rsvg-convert, the renderer other programs use, so
// that tests can hold what we export against an independent drawing of it.

#include "platform/AtomicFile.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

namespace kestrova::test {

// The rsvg-convert program, or an empty string when it is not installed.
inline QString rsvgConvert() {
    return QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
}

// `svg` rendered by `program` (rsvg-convert) at `dpi`, through the files
// `name`.svg and `name`.png in `dir`; a null image, and a test failure,
// when it cannot be written or rendered.
inline QImage renderedSvg(const QString& program, const QString& svg, const QDir& dir,
                          const QString& name, double dpi) {
    const QString in = dir.filePath(name + ".svg"), out = dir.filePath(name + ".png");
    QString why;
    if (!writeAtomically(in, svg.toUtf8(), why)) {
        ADD_FAILURE() << "cannot write the SVG: " << why.toStdString();
        return {};
    }
    QProcess process;
    process.start(program, {"--dpi-x", QString::number(dpi), "--dpi-y", QString::number(dpi),
                            "--format", "png", "-o", out, in});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        ADD_FAILURE() << "rsvg-convert failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QImage(out);
}

} // namespace kestrova::test
