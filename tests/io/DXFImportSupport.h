#pragma once
// Shared checks of the DXF reader's tests: the one contour a file should
// make, and points that agree.

#include "model/Item.h"
#include "platform/Point.h"

#include <gtest/gtest.h>

namespace kestrova::dxftest {

// The single contour of the single item read; an empty contour, and a test
// failure, when the items are anything else.
inline const SubPath& only(const QList<Item>& items) {
    static const SubPath none;
    if (items.size() != 1 || items[0].kind.asPath()->size() != 1) {
        ADD_FAILURE() << "expected one contour, got " << items.size() << " items";
        return none;
    }
    return items[0].kind.asPath()->first();
}

inline bool near(Point a, Point b, double tol = 1e-9) {
    return distance(a, b) <= tol;
}

} // namespace kestrova::dxftest
