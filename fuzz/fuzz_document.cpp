/*
 * Hands each libFuzzer input unchanged to the document check.
 */
#include "FuzzEntry.h"
#include "targets/DocumentTarget.h"

KESTROVA_FUZZ_ENTRY(kestrova::fuzz::document)
