/*
 * Hands each libFuzzer input unchanged to the font face check.
 */
#include "FuzzEntry.h"
#include "targets/FontFaceTarget.h"

KESTROVA_FUZZ_ENTRY(kestrova::fuzz::fontFace)
