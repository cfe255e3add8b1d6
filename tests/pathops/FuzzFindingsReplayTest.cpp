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

#include "support/FuzzReplay.h"

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

using Target = test::FuzzTarget;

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
    test::replayKeptInputs(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzFindingsReplay, ::testing::ValuesIn(targets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             return std::string(info.param.name);
                         });
