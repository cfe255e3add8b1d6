/*
 * Feeds each libFuzzer input to both catalogue parsers through one check.
 */
#include "FuzzEntry.h"
#include "targets/CatalogTarget.h"

KESTROVA_FUZZ_ENTRY(kestrova::fuzz::catalog)
