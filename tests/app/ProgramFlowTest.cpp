// The program's whole path for one drawing, in process: launch, draw a
// rectangle and a text, save, reopen, export SVG, DXF and print PNG through
// the window's commands, and check the files with the programs people open
// them with (rsvg-convert for SVG, ezdxf for DXF).

#include "app/AppDelegate.h"
#include "app/CommandRouter.h"
#include "app/FileDialogs.h"
#include "app/WindowController.h"
#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "platform/DocumentController.h"
#include "platform/Feedback.h"
#include "text/FontStore.h"
#include "text/FontStoreSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "AppTestSupport.h"

using namespace kestrova;

namespace {

// Runs a program to its end; its exit code, -1 when it could not run.
int run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    // Error text joins normal output in one buffer, so a failed assertion below can print what the
    // program complained about. It also means a warning would land among the two numbers read from
    // the DXF script.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Ten seconds to start and a minute to finish. On a timeout the function returns before
    // touching the output argument, which then still holds the text of an earlier call.
    if (!process.waitForStarted(10000) || !process.waitForFinished(60000)) return -1;
    if (output) *output = process.readAll();
    // The exit code means something only after a normal exit, so a crash is reported as -1 too.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TEST(ProgramFlow, DrawSaveReopenAndExportGivesFilesOtherProgramsRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kestrova::testing::isolateSettingsAndFonts(dir, "ProgramFlowTest");
    RecordingFeedback feedback;
    ScriptedFileDialogs dialogs;
    kestrova::testing::SilentPresenter presenter;

    AppDelegate::Options options;
    options.dataFolder = dir.filePath("data");
    options.autosaveIntervalMs = 0;
    options.updatePresenter = &presenter;
    options.consoleWriter = [](const QByteArray&) {};
    // Held by pointer so the test can destroy the app at a moment it picks. The presenter is
    // passed as a raw pointer and is declared earlier, so it outlives the app even when an
    // assertion leaves the test early.
    auto app = std::make_unique<AppDelegate>(QProcessEnvironment(), options);
    app->applicationDidFinishLaunching();
    DocumentController& controller = app->documentController();
    // Launching has to leave exactly one open document; the front() calls and unchecked casts
    // below depend on it.
    ASSERT_EQ(controller.documents().size(), 1u);
    auto* doc = static_cast<Document*>(controller.documents().front());
    auto* window = static_cast<WindowController*>(doc->windowControllers().front().get());
    QWidget* focus = window->canvas();
    // Captures focus by reference: once focus is pointed at the reopened window's canvas, the same
    // lambda sends commands there. A true result does not show that a file was written, so the
    // files are checked separately.
    const auto send = [&](const char* action) {
        return CommandRouter::shared().tryToPerform(QString::fromUtf8(action), nullptr, focus);
    };

    // Draw: a rectangle and a text on the artboard.
    Item rect;
    rect.name = QStringLiteral("Badge");
    rect.kind = Kind::rect(216, 144, 12);
    rect.transform = AffineTransform::translation(72, 72);
    rect.fill = RGBA{0.9, 0.2, 0.3, 1};
    Item text;
    text.name = QStringLiteral("Greeting");
    text.kind = Kind::text(kestrova::test::robotoText(QStringLiteral("Hi"), 48));
    text.transform = AffineTransform::translation(100, 100);
    text.fill = RGBA{0, 0, 0, 1};
    doc->insert({rect, text}, QStringLiteral("Draw"), true);
    ASSERT_EQ(doc->drawing.items.size(), 2);

    // Save, close and reopen.
    const QString path = dir.filePath("badge.kestrova");
    // The answer must be queued before the command is sent, because the save panel is answered
    // while the command runs.
    dialogs.saveAnswers = {path};
    ASSERT_TRUE(send("saveDocument:"));
    ASSERT_TRUE(QFileInfo::exists(path));
    // From here doc, window and focus belong to a closed document. All three are assigned again
    // before their next use, and pending events get their turn before the file is opened.
    controller.closeDocument(*doc);
    QCoreApplication::processEvents();
    doc = static_cast<Document*>(controller.openDocument(path));
    ASSERT_NE(doc, nullptr);
    // The order must survive the file as well as the count: the badge comes back at index 0 and
    // the text at index 1, where asText() is dereferenced without a check.
    ASSERT_EQ(doc->drawing.items.size(), 2);
    EXPECT_EQ(doc->drawing.items[0].name, QStringLiteral("Badge"));
    EXPECT_EQ(doc->drawing.items[1].kind.asText()->string, QStringLiteral("Hi"));
    window = static_cast<WindowController*>(doc->windowControllers().front().get());
    focus = window->canvas();

    // Export the whole drawing in the three formats.
    doc->setSelection({});
    // Answers are taken in order, one for each panel, so this list must follow the order of the
    // three export commands.
    dialogs.saveAnswers = {dir.filePath("badge.svg"), dir.filePath("badge.dxf"),
                           dir.filePath("badge.png")};
    ASSERT_TRUE(send("exportSVG:"));
    EXPECT_EQ(window->statusLabel()->text(), QStringLiteral("Exported badge.svg"));
    ASSERT_TRUE(send("exportDXF:"));
    ASSERT_TRUE(send("exportPrintPNG:"));
    EXPECT_EQ(window->statusLabel()->text(), QStringLiteral("Exported badge.png"));
    EXPECT_EQ(feedback.beeps, 0);
    EXPECT_EQ(dialogs.saveRequests.back().fileName, QStringLiteral("badge.png"));

    QByteArray output;
    const QString rendered = dir.filePath("rendered.png");
    ASSERT_EQ(run(QStringLiteral("rsvg-convert"),
                  {QStringLiteral("-o"), rendered, dir.filePath("badge.svg")}, &output),
              0)
        << output.constData();
    const QImage svgImage(rendered);
    ASSERT_FALSE(svgImage.isNull());
    // The badge's red shows in the middle of the rendering.
    const QColor middle = svgImage.pixelColor(svgImage.width() / 2, svgImage.height() / 2);
    // The fill 0.9, 0.2, 0.3 comes to about 230, 51, 77 in eight bits. White paper would fail the
    // green limit and black lettering the red one, so only the badge's colour passes both.
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 100);

    // Prints the number of audit errors, then the number of entities whose type is exactly
    // POLYLINE; an LWPOLYLINE would not be counted.
    const char* script = "import sys, ezdxf\n"
                         "doc = ezdxf.readfile(sys.argv[1])\n"
                         "auditor = doc.audit()\n"
                         "polylines = [e for e in doc.modelspace() if e.dxftype() == 'POLYLINE']\n"
                         "print(len(auditor.errors), len(polylines))\n";
    ASSERT_EQ(run(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"), QString::fromUtf8(script), dir.filePath("badge.dxf")},
                  &output),
              0)
        << output.constData();
    // Trimming drops the newline that print adds, so output such as "0 4" splits into exactly two
    // fields.
    const QList<QByteArray> counts = output.trimmed().split(' ');
    ASSERT_EQ(counts.size(), 2) << output.constData();
    EXPECT_EQ(counts[0].toInt(), 0);
    // Three is the least possible: one outline for the badge and one for each letter. The separate
    // dot of the "i" may add another.
    EXPECT_GE(counts[1].toInt(), 3); // the badge and the glyphs of "Hi"

    const QImage print(dir.filePath("badge.png"));
    ASSERT_FALSE(print.isNull());
    // Evaluated left to right in whole numbers: 216 * 300 = 64800, and 64800 / 72 = 900. Dividing
    // 300 by 72 first would give 4 and a wrong width of 864. Widths from 899 to 901 pass.
    EXPECT_NEAR(print.width(), 216 * 300 / 72, 1); // whole pixels, rounded up

    // The app goes first, so its windows and documents are gone before the shared font store is
    // dropped.
    app.reset();
    FontStore::setShared(nullptr);
}

} // namespace
