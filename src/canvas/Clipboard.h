#pragma once
// What the canvas's clipboard and drops share: the formats our items travel
// in and the reading of pasted or dropped transfer data, which lives with
// the readers so that it runs without a window.

#include "io/PastedContent.h"
