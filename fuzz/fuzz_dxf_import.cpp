/*
 * Feeds each libFuzzer input to the DXF round-trip check, calling useOfflineFonts before every
 * one.
 */
#include "FuzzEntry.h"
#include "targets/DXFImportTarget.h"
#include "targets/OfflineFonts.h"

namespace {

void check(const std::uint8_t* data, std::size_t size) {
    kestrova::fuzz::useOfflineFonts();
    kestrova::fuzz::dxfImport(data, size);
}

} // namespace

KESTROVA_FUZZ_ENTRY(check)
