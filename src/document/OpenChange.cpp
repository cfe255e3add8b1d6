/*
 * Compares the drawing held from the gesture's start with the current one; false without a
 * gesture.
 */
#include "document/OpenChange.h"

#include "document/Document.h"

namespace kestrova {

bool hasOpenChange(const DocumentBase& document) {
    const auto* doc = dynamic_cast<const Document*>(&document);
    return doc && doc->gestureStart() && !(*doc->gestureStart() == doc->drawing);
}

} // namespace kestrova
