// Replays every input kept under tests/fixtures/fuzz/<target>/ (what the fuzz
// runs found, and inputs of faults found otherwise) through the same checks
// the fuzz targets make: no crash, and every property holds.

#include "../../fuzz/targets/CatalogTarget.h"
#include "../../fuzz/targets/DisplayFontsTarget.h"
#include "../../fuzz/targets/DocumentTarget.h"
#include "../../fuzz/targets/EvaluatorTarget.h"
#include "../../fuzz/targets/FontFaceTarget.h"
#include "../../fuzz/targets/PathDataTarget.h"
#include "../../fuzz/targets/PictureTarget.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>

using namespace kestrova;

namespace {

struct Target {
    const char* name;
    std::function<void(const std::uint8_t*, std::size_t)> check;
};

const Target targets[] = {
    {"document", fuzz::document},
    {"path_data", fuzz::pathData},
    {"evaluator", fuzz::evaluator},
    {"font_face", fuzz::fontFace},
    {"display_fonts", fuzz::displayFontSources},
    {"picture", fuzz::picture},
    {"catalog", fuzz::catalog},
};

class FuzzFindingsReplay : public ::testing::TestWithParam<Target> {};

} // namespace

TEST_P(FuzzFindingsReplay, EveryKeptInputPassesItsChecks) {
    const Target& target = GetParam();
    const QDir dir(QStringLiteral(KESTROVA_FIXTURES_DIR "/fuzz/") + QLatin1String(target.name));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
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

INSTANTIATE_TEST_SUITE_P(Targets, FuzzFindingsReplay, ::testing::ValuesIn(targets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             return std::string(info.param.name);
                         });
