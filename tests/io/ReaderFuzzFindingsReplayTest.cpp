// Replays every input kept under tests/fixtures/fuzz/<target>/ for the
// readers of outside files and pasted data (what their fuzz runs found, and
// inputs of faults found otherwise) through the same checks the fuzz targets
// make: no crash, and every property holds.

#include "../../fuzz/targets/ClipboardTarget.h"
#include "../../fuzz/targets/DXFImportTarget.h"
#include "../../fuzz/targets/SVGImportTarget.h"

#include "io/SVGImportSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>

namespace kestrova {
namespace {

struct Target {
    const char* name;
    std::function<void(const std::uint8_t*, std::size_t)> check;
};

const Target targets[] = {
    {"svg_import", fuzz::svgImport},
    {"dxf_import", fuzz::dxfImport},
    {"clipboard", fuzz::clipboardPaste},
};

class ReaderFuzzFindingsReplay : public test::OfflineFontsTest,
                                 public ::testing::WithParamInterface<Target> {};

TEST_P(ReaderFuzzFindingsReplay, EveryKeptInputPassesItsChecks) {
    const Target& target = GetParam();
    const QDir dir(QStringLiteral(KESTROVA_FIXTURES_DIR "/fuzz/") + QLatin1String(target.name));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    EXPECT_FALSE(files.isEmpty()) << target.name;
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = f.readAll();
        try {
            target.check(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         std::size_t(bytes.size()));
        } catch (const fuzz::PropertyBroken& e) {
            ADD_FAILURE() << target.name << "/" << name.toStdString() << ": " << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderFuzzFindingsReplay, ::testing::ValuesIn(targets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace kestrova
