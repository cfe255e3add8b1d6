/*
 * Feeds each libFuzzer input, split into catalogue and font, to the display-font builder's check.
 */
#include "FuzzEntry.h"
#include "targets/DisplayFontsTarget.h"

KESTROVA_FUZZ_ENTRY(kestrova::fuzz::displayFontSources)
