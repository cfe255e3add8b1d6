// Real files nobody on the team wrote: every SVG of the installed icon theme
// is read without a crash, and those that use only what the reader covers
// are drawn from the read items and compared with rsvg-convert's rendering
// of the same file.

#include "io/svg/SVGImport.h"

#include "io/SVGImportSupport.h"
#include "pathops/Geometry.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPathStroker>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kestrova {
namespace {

const QString themeDir = QStringLiteral("/usr/share/icons/Adwaita");
// Both renderers must use the same factor: it goes to rsvg-convert as -z and to the painter as its
// scale. A 16-unit icon is compared at 128 pixels a side, so antialiased edges weigh little
// against the inside.
constexpr double zoom = 8;
// Compared files at most, spread evenly over the theme, to keep the run
// short on small machines.
constexpr int maxCompared = 240;
// The size of one batch of rsvg-convert processes. The next batch starts once the results of the
// current one have been read.
constexpr int parallelRenders = 4;

// Features the reader passes over or draws differently: files using them
// are read but not compared.
bool usesOnlyCoveredFeatures(const QByteArray& svg) {
    // The pattern runs over the raw text, not over parsed elements, so a word inside a comment
    // also takes the file out of the comparison. "stroke-dash" and "stroke-line" are prefixes that
    // catch several properties each. The last alternative finds an opacity attribute in a tag
    // directly followed by a g or svg tag.
    static const QRegularExpression uncovered(
        "url\\(|<use|<image|<text|<mask|<clipPath|<pattern|<marker|<switch|<foreignObject|"
        "<symbol|clip-path|mask=|mask:|filter|stroke-dash|stroke-line|stroke-miter|"
        "stroke-opacity|paint-order|mix-blend|preserveAspectRatio|opacity=\"[^\"]*\"[^>]*>\\s*<(g|"
        "svg)",
        QRegularExpression::CaseInsensitiveOption);
    return !uncovered.match(QString::fromUtf8(svg)).hasMatch();
}

// Colours are replaced by black because only alpha is compared. The fill is laid down first and
// the stroke over it, each with its own alpha times the item's opacity. A group's own opacity is
// not looked at, since the reader hands it down to the children.
void paint(QPainter& p, const QList<Item>& items) {
    for (const Item& item : items) {
        if (item.hidden) continue;
        if (const auto* kids = item.kind.asGroup()) {
            paint(p, *kids);
            continue;
        }
        const std::optional<Path> path = Geometry::shared().worldPath(item);
        if (!path) continue;
        const QPainterPath qp = path->toQPainterPath(item.evenOdd);
        if (item.fill)
            p.fillPath(qp, QColor::fromRgbF(0, 0, 0, float(item.fill->a * item.opacity)));
        if (item.stroke && item.strokeWidth > 0) {
            // Cap, join and miter limit can be fixed here because usesOnlyCoveredFeatures() drops
            // files that set them. simplified() merges overlapping parts of the outline, so the
            // whole stroke is filled in one go.
            QPainterPathStroker stroker;
            stroker.setWidth(item.strokeWidth);
            stroker.setCapStyle(Qt::FlatCap);
            stroker.setJoinStyle(Qt::MiterJoin);
            stroker.setMiterLimit(4);
            p.fillPath(stroker.createStroke(qp).simplified(),
                       QColor::fromRgbF(0, 0, 0, float(item.stroke->a * item.opacity)));
        }
    }
}

// Σ|our alpha − reference alpha| ÷ Σ reference alpha.
double coverageDifference(const QImage& ours, const QImage& reference) {
    // With reference alphas 255 and 0 against our 204 and 51, the difference is 51 + 51 = 102 over
    // an ink of 255, so 0.4. Both images need four bytes per pixel, and ours must be at least as
    // large as the reference, whose size drives the loops.
    double diff = 0, ink = 0;
    for (int y = 0; y < reference.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(ours.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        for (int x = 0; x < reference.width(); ++x) {
            diff += std::abs(qAlpha(a[x]) - qAlpha(b[x]));
            ink += qAlpha(b[x]);
        }
    }
    // An empty reference would divide by zero: two empty images count as equal, and ink of ours
    // alone counts as a full difference.
    return ink > 0 ? diff / ink : (diff > 0 ? 1 : 0);
}

// Whether an item was drawn under the open-outline rule: only open
// sub-paths and no fill. The rule deliberately shows such shapes as black
// outlines where a browser fills them, so they are not compared.
bool hasOpenOutline(const QList<Item>& items) {
    for (const Item& item : items) {
        if (const auto* kids = item.kind.asGroup()) {
            if (hasOpenOutline(*kids)) return true;
        } else if (const auto* subs = item.kind.asPath(); subs && !item.fill) {
            // none_of is also true for an empty list, so a path without sub-paths counts as open.
            // The check sees only the finished item, so an open path that the file itself left
            // unfilled is excluded too.
            if (std::none_of(subs->cbegin(), subs->cend(),
                             [](const SubPath& s) { return s.closed; }))
                return true;
        }
    }
    return false;
}

// The items are kept from the first pass, so a sampled file need not be read a second time for
// painting.
struct Candidate {
    QString path;
    QList<Item> items;
};

using SVGImportIconTheme = test::OfflineFontsTest;

TEST_F(SVGImportIconTheme, EveryIconReadsAndCoveredOnesMatchTheReferenceRenderer) {
    QStringList files;
    QDirIterator it(themeDir, {"*.svg"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    // Directory order is not fixed, and the sample below picks by index, so sorting keeps the
    // sample the same from run to run.
    files.sort();
    if (files.isEmpty()) GTEST_SKIP() << "the icon theme is not installed";
    const QString rsvg = QStandardPaths::findExecutable("rsvg-convert");

    // Every file is read; none may fail as XML or come back empty.
    QList<Candidate> covered;
    int read = 0, openOutlines = 0;
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        SVGImport reader;
        EXPECT_TRUE(reader.run(bytes))
            << path.toStdString() << ": " << reader.errorString().toStdString();
        EXPECT_FALSE(reader.items().isEmpty()) << path.toStdString();
        ++read;
        // The filter comes after the read checks, so files with uncovered features still have to
        // be read without an error.
        if (!usesOnlyCoveredFeatures(bytes)) continue;
        if (hasOpenOutline(reader.items()))
            ++openOutlines;
        else
            covered.append({path, reader.items()});
    }
    if (rsvg.isEmpty()) GTEST_SKIP() << "rsvg-convert is not installed; read " << read;

    QList<Candidate> sample;
    // With 600 covered files the step is 2.5 and the indices are 0, 2, 5, 7, 10 and so on. With
    // 240 files or fewer the step stays at 1 and each file is taken once.
    const double step = std::max(1.0, double(covered.size()) / maxCompared);
    for (double k = 0; k < covered.size(); k += step)
        sample.append(covered[qsizetype(k)]);

    QElapsedTimer timer;
    timer.start();
    double worst = 0, total = 0;
    QString worstFile;
    int compared = 0;
    for (qsizetype start = 0; start < sample.size(); start += parallelRenders) {
        const qsizetype end = std::min(sample.size(), start + parallelRenders);
        std::vector<std::unique_ptr<QProcess>> processes;
        // All processes of the batch are started before the first wait; waiting inside this loop
        // would render one file at a time.
        for (qsizetype k = start; k < end; ++k) {
            auto process = std::make_unique<QProcess>();
            process->start(rsvg, {"-z", QString::number(zoom), sample[k].path});
            processes.push_back(std::move(process));
        }
        for (qsizetype k = start; k < end; ++k) {
            QProcess& process = *processes[std::size_t(k - start)];
            ASSERT_TRUE(process.waitForFinished(30000)) << sample[k].path.toStdString();
            // Output that is not a PNG gives a null image, which stays null through the conversion
            // and is caught by the next check.
            const QImage reference = QImage::fromData(process.readAllStandardOutput(), "PNG")
                                         .convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(reference.isNull()) << sample[k].path.toStdString();
            QImage ours(reference.size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels, and whatever is not painted over would count as
            // ink.
            ours.fill(Qt::transparent);
            {
                // The inner scope ends the painter before the image is converted.
                QPainter p(&ours);
                p.setRenderHint(QPainter::Antialiasing);
                p.scale(zoom, zoom);
                paint(p, sample[k].items);
            }
            const double d =
                coverageDifference(ours.convertToFormat(QImage::Format_ARGB32), reference);
            // At most 2 % of the reference's ink may differ. A miss does not stop the run, so the
            // summary still names the worst file.
            EXPECT_LE(d, 0.02) << sample[k].path.toStdString();
            total += d;
            ++compared;
            if (d > worst) {
                worst = d;
                worstFile = sample[k].path;
            }
        }
    }
    std::printf("[ icons ] read %d files, %lld use only covered features (%d more hold open "
                "outlines), compared %d in %lld ms: mean difference %.3f %%, worst %.3f %% (%s)\n",
                read, static_cast<long long>(covered.size()), openOutlines, compared,
                static_cast<long long>(timer.elapsed()), compared ? 100 * total / compared : 0.0,
                100 * worst, qPrintable(worstFile.mid(themeDir.size() + 1)));
    // Guards against a filter or theme that leaves almost nothing to compare: 101 files pass, 100
    // do not.
    EXPECT_GT(compared, 100);
}

} // namespace
} // namespace kestrova
