/*
 * Hands each libFuzzer input unchanged to the picture check.
 */
#include "FuzzEntry.h"
#include "targets/PictureTarget.h"

KESTROVA_FUZZ_ENTRY(kestrova::fuzz::picture)
