// Written DXF read back: the application's own round trips in inches and
// millimetres, arcs matching the curve they replace, and the two halves of
// the consumer check that tests/io/dxf_consumer.py drives (our files for
// ezdxf to audit; ezdxf's files for our reader).

#include "io/dxf/DXFEncoding.h"
#include "io/dxf/DXFExport.h"
#include "io/dxf/DXFImport.h"

#include "DXFFixtures.h"
#include "support/CurveMeasure.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace kestrova {
namespace {

using namespace dxftest;

class DXFRoundTrip : public WithRoboto {};

TEST_F(DXFRoundTrip, KeepsTheSizeInInchesAndMillimetres) {
    const QList<Item> items = roundTripItems();
    const Rect noted = boundsOf(items);
    ASSERT_GT(noted.width(), 200);
    for (Unit unit : {Unit::inch, Unit::mm}) {
        SCOPED_TRACE(unitRawValue(unit).toStdString());
        const QString text = Export::dxf(items, unit);
        const QList<Item> back = DXFImport::parse(text, unit);
        const Rect imported = boundsOf(back);
        EXPECT_TRUE(closeSize(imported, noted, 0.1))
            << imported.width() << " x " << imported.height() << " vs " << noted.width() << " x "
            << noted.height();
        // The file's origin is the bounds' bottom-left corner.
        EXPECT_NEAR(imported.minX(), 0, 0.1);
        EXPECT_NEAR(imported.maxY(), 0, 0.1);
        EXPECT_GT(text.count("\n42\n"), 20);
        // Letters, the rounded rectangle and the circle come back closed;
        // the wave stays open.
        int open = 0;
        for (const Item& item : back)
            open += !item.kind.asPath()->first().closed;
        EXPECT_EQ(open, 1);
    }
}

TEST_F(DXFRoundTrip, ArcsMatchTheCurve) {
    const Item w = wave();
    const QList<Item> back = DXFImport::parse(Export::dxf({w}, Unit::mm), Unit::mm);
    ASSERT_EQ(back.size(), 1);
    const Rect original = Geometry::shared().worldBounds(w);
    const Rect imported = boundsOf(back);
    EXPECT_TRUE(closeSize(imported, original, 0.1));
    // Beyond the self-check's size test: every point of the read-back curve
    // lies on the original once the two are put at the same place.
    const SubPath moved = applying(*back[0].kind.asPath(),
                                   AffineTransform::translation(original.minX() - imported.minX(),
                                                                original.minY() - imported.minY()))
                              .first();
    EXPECT_LT(testing::curveDistance(moved, Geometry::shared().worldSubPaths(w, true).first()),
              0.04);
}

TEST_F(DXFRoundTrip, MillimetreFileReadIntoAnInchDocumentKeepsItsSize) {
    const Item circle = shape(Kind::ellipse(100, 100), {});
    const QList<Item> back = DXFImport::parse(Export::dxf({circle}, Unit::mm), Unit::inch);
    ASSERT_EQ(back.size(), 1);
    EXPECT_TRUE(closeSize(boundsOf(back), Rect(0, 0, 100, 100), 0.05));
}

// ---- the consumer check's halves; they run when the script asks ----

QJsonArray pointsJson(const Polygon& points) {
    QJsonArray out;
    for (Point p : points)
        out.append(QJsonArray{p.x, p.y});
    return out;
}

// Writes scenes as DXF, each with the true contours sampled densely in the
// file's own coordinates (output units, y up), for ezdxf to audit and
// compare.
TEST_F(DXFRoundTrip, ConsumerWritesFilesForAudit) {
    const QString dir = qEnvironmentVariable("KESTROVA_DXF_AUDIT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "run by dxf_consumer.py";
    struct Scene {
        QString name;
        QList<Item> items;
        Unit unit;
    };
    Item rotated = shape(Kind::ellipse(200, 60), AffineTransform::rotation(0.7));
    Item rounded = pathItem("M0 0 L100 0 L100 100 L0 100 Z");
    rounded.cornerRadius = 20;
    const QList<Scene> scenes = {
        {"shapes-in", roundTripItems(), Unit::inch},
        {"shapes-mm", roundTripItems(), Unit::mm},
        {"shapes-pt",
         {rotated, rounded, pathItem("M0 0 C100 -80 0 80 100 0"),
          text("Cut me", 48, AffineTransform::translation(0, 150))},
         Unit::pt},
    };
    QJsonObject manifest;
    for (const Scene& scene : scenes) {
        const double e = scene.unit == Unit::mm ? 72 / 25.4 : 72;
        const Rect bounds = boundsOf(scene.items);
        QJsonArray contours;
        for (const Item& item : scene.items)
            for (const SubPath& sub : Geometry::shared().worldSubPaths(item, true)) {
                Polygon points;
                for (Point p : flattened(sub, 0.001))
                    points.push_back({(p.x - bounds.minX()) / e, (bounds.maxY() - p.y) / e});
                contours.append(QJsonObject{{"closed", sub.closed},
                                            {"layer", item.kind.isText() ? "TEXT" : "0"},
                                            {"points", pointsJson(points)}});
            }
        QFile file(QDir(dir).filePath(scene.name + ".dxf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Export::dxf(scene.items, scene.unit).toUtf8());
        manifest[scene.name] = QJsonObject{{"insunits", scene.unit == Unit::mm ? 4 : 1},
                                           {"tolerance", 0.03 / e},
                                           {"contours", contours}};
    }
    QFile out(QDir(dir).filePath("expected.json"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(manifest).toJson());
}

// Reads the files ezdxf wrote and compares each with the shapes the script
// expects (sampled in points, y down): every expected shape must have a
// read contour within the tolerance of it and of the same closedness, and
// nothing else may be read.
TEST_F(DXFRoundTrip, ConsumerReadsFilesWrittenByEzdxf) {
    const QString dir = qEnvironmentVariable("KESTROVA_DXF_EZDXF_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "run by dxf_consumer.py";
    QFile manifestFile(QDir(dir).filePath("expected.json"));
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
    const QJsonObject manifest = QJsonDocument::fromJson(manifestFile.readAll()).object();
    ASSERT_FALSE(manifest.isEmpty());
    for (auto it = manifest.begin(); it != manifest.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QJsonObject entry = it.value().toObject();
        QFile file(QDir(dir).filePath(it.key()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const Unit unit = unitFromRawValue(entry["defaultUnit"].toString()).value_or(Unit::mm);
        // Decoded as the importer decodes files: by their version and code page.
        const std::optional<QString> text = DXFEncoding::decode(file.readAll());
        ASSERT_TRUE(text);
        const QList<Item> items = DXFImport::parse(*text, unit, DXFImport::LineEnds::lineFeeds);
        const QJsonArray shapes = entry["shapes"].toArray();
        const double tol = entry["tolerance"].toDouble();
        EXPECT_EQ(items.size(), shapes.size());
        QList<bool> used(items.size(), false);
        for (const QJsonValue& shapeValue : shapes) {
            const QJsonObject shape = shapeValue.toObject();
            Polygon expected;
            for (const QJsonValue& p : shape["points"].toArray())
                expected.push_back({p.toArray()[0].toDouble(), p.toArray()[1].toDouble()});
            const bool closed = shape["closed"].toBool();
            double best = INFINITY;
            qsizetype bestIndex = -1;
            for (qsizetype k = 0; k < items.size(); ++k) {
                if (used[k]) continue;
                const SubPath& sub = items[k].kind.asPath()->first();
                if (sub.closed != closed) continue;
                const Polygon got = flattened(sub, 0.001);
                double worst = 0;
                for (Point p : expected)
                    worst = std::max(worst, testing::distanceToPolyline(p, got, closed));
                for (Point p : got)
                    worst = std::max(worst, testing::distanceToPolyline(p, expected, closed));
                if (worst < best) {
                    best = worst;
                    bestIndex = k;
                }
            }
            EXPECT_LT(best, tol) << shape["what"].toString().toStdString();
            if (bestIndex >= 0) used[bestIndex] = true;
        }
    }
}

} // namespace
} // namespace kestrova
