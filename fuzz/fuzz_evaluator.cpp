/*
 * Hands each libFuzzer input unchanged to the evaluator check.
 */
#include "FuzzEntry.h"
#include "targets/EvaluatorTarget.h"

KESTROVA_FUZZ_ENTRY(kestrova::fuzz::evaluator)
