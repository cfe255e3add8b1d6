// Replays every input kept under tests/fixtures/fuzz/<target>/ for the
// readers of outside files and pasted data (what their fuzz runs found, and
// inputs of faults found otherwise) through the same checks the fuzz targets
// make: no crash, and every property holds.

#include "../../fuzz/targets/ClipboardTarget.h"
#include "../../fuzz/targets/DXFImportTarget.h"
#include "../../fuzz/targets/SVGImportTarget.h"

#include "io/SVGImportSupport.h"

#include "support/FuzzReplay.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

using Target = test::FuzzTarget;

const Target targets[] = {
    {"svg_import", fuzz::svgImport},
    {"dxf_import", fuzz::dxfImport},
    {"clipboard", fuzz::clipboardPaste},
};

class ReaderFuzzFindingsReplay : public test::OfflineFontsTest,
                                 public ::testing::WithParamInterface<Target> {};

TEST_P(ReaderFuzzFindingsReplay, EveryKeptInputPassesItsChecks) {
    EXPECT_GT(test::replayKeptInputs(GetParam()), 0) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderFuzzFindingsReplay, ::testing::ValuesIn(targets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace kestrova
