/*
 * Feeds each libFuzzer input to the SVG import check, calling useOfflineFonts before every one.
 */
#include "FuzzEntry.h"
#include "targets/OfflineFonts.h"
#include "targets/SVGImportTarget.h"

namespace {

void check(const std::uint8_t* data, std::size_t size) {
    kestrova::fuzz::useOfflineFonts();
    kestrova::fuzz::svgImport(data, size);
}

} // namespace

KESTROVA_FUZZ_ENTRY(check)
