#pragma once
// Whether a document's open gesture has changed its drawing: an edit still
// in progress (text being typed, a drag) that is not an undo step yet. The
// document layer's answer for DocumentControllerOptions::openChange.

#include "platform/DocumentBase.h"

namespace kestrova {

bool hasOpenChange(const DocumentBase& document);

} // namespace kestrova
