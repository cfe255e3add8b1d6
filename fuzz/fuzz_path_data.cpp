/*
 * Hands each libFuzzer input unchanged to the path data check.
 */
#include "FuzzEntry.h"
#include "targets/PathDataTarget.h"

KESTROVA_FUZZ_ENTRY(kestrova::fuzz::pathData)
