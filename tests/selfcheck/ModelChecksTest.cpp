// The model and editing checks run on a fresh document with the fixture
// fonts at hand: every check passes, in order; and the paths on which a
// check must fail or fall back.
#include "selfcheck/ModelFixtures.h"
#include "selfcheck/SelfCheckSupport.h"
#include "selfcheck/StandInFonts.h"

#include "document/Document.h"
#include "pathops/Geometry.h"
#include "platform/UndoManager.h"
#include "support/FileHelpers.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>

namespace kestrova {
namespace {

using testing::Report;

// The check names in report order.
QStringList expectedNames() {
    return {
        QStringLiteral("font downloaded"),
        QStringLiteral("Vask Display: ") + QString::number(standin::displayFamilyCount) +
            QStringLiteral(" fonts, listed first"),
        QStringLiteral("Vask Display font draws at once, offline"),
        QStringLiteral("Vask Display names beside Google ones"),
        QStringLiteral("undo restores delete"),
        QStringLiteral("weld text"),
        QStringLiteral("weld keeps size"),
        QStringLiteral("subtract"),
        QStringLiteral("offset grows by 2×9"),
        QStringLiteral("group"),
        QStringLiteral("ungroup"),
        QStringLiteral("SVG round trip (in)"),
        QStringLiteral("SVG round trip (mm)"),
        QStringLiteral("DXF round trip (in)"),
        QStringLiteral("DXF round trip (mm)"),
        QStringLiteral("DXF arcs match curve"),
        QStringLiteral("file round trip"),
        QStringLiteral("round corners: 8 points"),
        QStringLiteral("round corners keep size"),
        QStringLiteral("round corners are circular"),
        QStringLiteral("huge radius stays inside"),
        QStringLiteral("open path ends stay put"),
        QStringLiteral("old file opens"),
        QStringLiteral("add artboard"),
        QStringLiteral("artboard export size"),
        QStringLiteral("delete artboard"),
    };
}

// One run of the checks on a document, with the fixture fonts installed
// (or, with `withWebFonts` false, an empty font cache).
struct ModelRun {
    QTemporaryDir dir;
    std::unique_ptr<Document> document;
    Report report;
    QString outDir;

    // `undoGroupFor` stands in for the runner's undo-group function (to
    // break a step on purpose).
    explicit ModelRun(bool withWebFonts = true, const QList<Item>& before = {},
                      std::optional<QString> out = std::nullopt,
                      std::function<selfcheck::UndoGroup(Document&)> undoGroupFor = {}) {
        if (withWebFonts) {
            EXPECT_TRUE(testing::installSelfCheckFonts(dir, "ModelChecksTest"));
        } else {
            FontStore::setShared(
                std::make_unique<FontStore>(FontStore::Config::offline(dir.filePath("fonts"))));
        }
        Geometry::resetShared();
        document = std::make_unique<Document>();
        if (!before.isEmpty()) {
            document->insert(before, QStringLiteral("Before"), false);
            document->undoManager()->closeGroup();
        }
        outDir = out.value_or(dir.filePath("out"));
        QDir().mkpath(dir.filePath("out"));
        SelfTest::modelChecks(
            *document, report.check(),
            undoGroupFor ? undoGroupFor(*document) : selfcheck::undoGroupOf(*document), outDir);
    }
    ~ModelRun() {
        FontStore::setShared(nullptr);
        Geometry::resetShared();
    }
};

class ModelCheck : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { run = new ModelRun(); }
    static void TearDownTestSuite() {
        delete run;
        run = nullptr;
    }
    static ModelRun* run;
};
ModelRun* ModelCheck::run = nullptr;

TEST_P(ModelCheck, IsReportedInOrderAndPasses) {
    const QStringList expected = expectedNames();
    const QString name = expected.at(GetParam());
    const QStringList names = run->report.names();
    const qsizetype at = names.indexOf(name);
    ASSERT_GE(at, 0) << "missing: " << name.toStdString() << "\n"
                     << run->report.text().toStdString();
    if (GetParam() > 0) {
        EXPECT_EQ(names.indexOf(expected.at(GetParam() - 1)), at - 1)
            << "out of order:\n"
            << run->report.text().toStdString();
    }
    const Report::Line& line = run->report.lines.at(at);
    EXPECT_TRUE(line.pass)
        << selfcheck::reportLine(line.name, line.pass, line.detail).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Checks, ModelCheck, ::testing::Range(0, 26),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // The check's name in camel case: "weld text"
                             // becomes WeldText.
                             std::string out;
                             bool upper = true;
                             for (const char c : expectedNames().at(info.param).toStdString()) {
                                 if (std::isalnum(static_cast<unsigned char>(c))) {
                                     out += upper ? char(std::toupper(c)) : c;
                                     upper = false;
                                 } else {
                                     upper = true;
                                 }
                             }
                             return out;
                         });

TEST(ModelChecks, MakesExactlyTheTwentySixLines) {
    ModelRun run;
    EXPECT_EQ(run.report.names(), expectedNames()) << run.report.text().toStdString();
}

TEST(ModelChecks, DetailsShowTheMeasuredValues) {
    ModelRun run;
    const auto detail = [&](const char* name) {
        const Report::Line* line = run.report.find(QString::fromUtf8(name));
        return line ? line->detail : QStringLiteral("<no line>");
    };
    EXPECT_EQ(detail("undo restores delete"), QStringLiteral("4 vs 4"));
    EXPECT_EQ(detail("round corners: 8 points"), QStringLiteral("8"));
    EXPECT_EQ(detail("old file opens"), QStringLiteral("[(0.0, 0.0, 864.0, 1728.0)]"));
    EXPECT_TRUE(detail("weld keeps size").contains(QStringLiteral(" vs ")));
    EXPECT_TRUE(detail("DXF round trip (mm)").contains(QStringLiteral(" vertices, ")));
    EXPECT_TRUE(detail("DXF round trip (mm)").endsWith(QStringLiteral(" arcs")));
    EXPECT_TRUE(detail("file round trip").endsWith(QStringLiteral(" bytes")));
    EXPECT_TRUE(detail("round corners are circular").startsWith(QStringLiteral("area ")));
    EXPECT_TRUE(detail("round corners are circular").endsWith(QStringLiteral(" vs 9656.6")));
    EXPECT_TRUE(detail("artboard export size").startsWith(QStringLiteral("<")));
    EXPECT_LE(detail("artboard export size").size(), 200);
}

TEST(ModelChecks, FontNotInTheCacheFailsWithoutWaiting) {
    ModelRun run(/*withWebFonts=*/false);
    const Report::Line* font = run.report.find(QStringLiteral("font downloaded"));
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(font->pass);
    // The shipped display fonts need no download.
    const Report::Line* display =
        run.report.find(QStringLiteral("Vask Display font draws at once, offline"));
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display->pass);
    // The run goes on with the remaining checks.
    EXPECT_EQ(run.report.names().last(), QStringLiteral("delete artboard"));
}

TEST(ModelChecks, GroupTakesInItemsThatWereThereBefore) {
    Item before = selfcheck::fixtureItem(QStringLiteral("Before"), Kind::rect(10, 10),
                                         AffineTransform::translation(400, 400));
    ModelRun run(true, {before});
    for (const char* name : {"undo restores delete", "group", "ungroup", "file round trip"}) {
        const Report::Line* line = run.report.find(QString::fromUtf8(name));
        ASSERT_NE(line, nullptr) << name;
        EXPECT_TRUE(line->pass) << run.report.text().toStdString();
    }
    // What the run leaves behind: what was there, then the results of the
    // union, the offset, the subtraction and the untouched wave; the
    // artboards as they were and none selected.
    QStringList names;
    for (const Item& item : std::as_const(run.document->drawing.items))
        names << item.name;
    EXPECT_EQ(names, (QStringList{"Before", "Union", "Offset", "Subtract", "Wave"}));
    EXPECT_EQ(run.document->drawing.boards.size(), 1);
    EXPECT_FALSE(run.document->selectedBoard());
}

// A delete that takes nothing out but still files an undo step: the undo
// then changes nothing either, and the item count alone would match.
TEST(ModelChecks, ADeleteThatRemovesNothingFailsUndoRestoresDelete) {
    ModelRun run(true, {}, std::nullopt, [](Document& document) -> selfcheck::UndoGroup {
        const selfcheck::UndoGroup real = selfcheck::undoGroupOf(document);
        auto steps = std::make_shared<int>(0);
        return [&document, real, steps](const std::function<void()>& step) {
            // The fixtures' insertion is the first step, the delete the second.
            if (++*steps != 2) return real(step);
            real([&document] {
                document.undoManager()->registerUndo([] {});
                document.undoManager()->setActionName(QStringLiteral("Delete"));
            });
        };
    });
    const Report::Line* line = run.report.find(QStringLiteral("undo restores delete"));
    ASSERT_NE(line, nullptr) << run.report.text().toStdString();
    EXPECT_FALSE(line->pass);
    EXPECT_EQ(line->detail, QStringLiteral("4 vs 4, the delete left the items in place"));
}

TEST(ModelChecks, EveryEditIsItsOwnUndoStep) {
    ModelRun run;
    // Insert, delete, union, subtract, offset, group, ungroup, add and
    // delete an artboard; the delete was undone.
    UndoManager* undo = run.document->undoManager();
    EXPECT_EQ(undo->undoCount(), 8);
    EXPECT_EQ(undo->redoCount(), 0);
    while (undo->canUndo())
        undo->undo();
    EXPECT_TRUE(run.document->drawing.items.isEmpty());
}

TEST(ModelChecks, WritesTheRoundTripFilesIntoTheOutputFolder) {
    ModelRun run;
    for (const char* file : {"test-in.svg", "test-mm.svg", "test-in.dxf", "test-mm.dxf"}) {
        const QByteArray bytes = testing::contents(QDir(run.outDir).filePath(file));
        EXPECT_NE(bytes, QByteArray("<missing>")) << file;
        if (QByteArray(file).endsWith(".svg")) {
            EXPECT_TRUE(bytes.startsWith("<svg") || bytes.startsWith("<?xml")) << file;
        } else {
            EXPECT_TRUE(bytes.trimmed().endsWith("EOF")) << file;
        }
    }
    EXPECT_TRUE(testing::contents(QDir(run.outDir).filePath("test-in.svg")).contains("in\""));
    EXPECT_TRUE(testing::contents(QDir(run.outDir).filePath("test-mm.svg")).contains("mm\""));
}

TEST(ModelChecks, UnwritableOutputFolderChangesNoResult) {
    QTemporaryDir blocker;
    // A file where the folder should be: nothing can be written below it.
    const QString out = blocker.filePath("file");
    testing::put(out, "x");
    ModelRun run(true, {}, out);
    EXPECT_EQ(run.report.names(), expectedNames());
    for (const Report::Line& line : std::as_const(run.report.lines))
        EXPECT_TRUE(line.pass) << line.name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out + "/test-in.svg"));
}

TEST(ModelChecks, LegacyFileSecondTextIsTriedOnlyWhenTheFirstFails) {
    using selfcheck::decodeLegacyFile;
    const QByteArray broken = "{\"version\":1,\"sheet\":";
    const QByteArray other =
        R"({"version":1,"items":[],"unit":"mm","sheet":[100,200],"gridSize":9})";

    // The first text decodes: the second is not looked at.
    const std::optional<Drawing> first = decodeLegacyFile(selfcheck::legacyFileText, other);
    ASSERT_TRUE(first);
    EXPECT_EQ(selfcheck::boardList(first->boards), QStringLiteral("[(0.0, 0.0, 864.0, 1728.0)]"));
    EXPECT_EQ(first->unit, Unit::inch);
    EXPECT_TRUE(first->showGrid);

    // The first fails: the second stands in.
    const std::optional<Drawing> second = decodeLegacyFile(broken, other);
    ASSERT_TRUE(second);
    EXPECT_EQ(selfcheck::boardList(second->boards), QStringLiteral("[(0.0, 0.0, 100.0, 200.0)]"));

    // The sheet as an origin and a size is not a size: neither decodes.
    EXPECT_FALSE(decodeLegacyFile(broken, selfcheck::legacyFileTextWithOrigin));
    EXPECT_EQ(selfcheck::boardList({}), QStringLiteral("[]"));
}

TEST(ModelChecks, BoardListWritesFractionsAndNegatives) {
    Board a;
    a.rect = Rect(-36, 0.5, 612, 792);
    Board b;
    b.rect = Rect(1e-3, 2, 3.25, 4);
    EXPECT_EQ(selfcheck::boardList({a, b}),
              QStringLiteral("[(-36.0, 0.5, 612.0, 792.0), (0.001, 2.0, 3.25, 4.0)]"));
}

} // namespace
} // namespace kestrova
