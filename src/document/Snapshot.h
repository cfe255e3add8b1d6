#pragma once
// A drawing kept by the undo history, stored as its difference from the
// drawing that followed it.
//
// Copies of a drawing share their lists until one side writes, but an edit
// of one item still detaches the whole top-level item list, so keeping each
// older drawing whole would keep one full list per undo level. A snapshot
// keeps only the top-level items that differ (and every other field, which
// is small or shared) and rebuilds the whole older drawing from the newer
// one when it is restored. The undo history is linear and restores happen
// only on the drawing a step led to, which restore() checks on the items
// the step changed.

#include "model/Drawing.h"

#include <optional>
#include <utility>
#include <vector>

namespace kestrova {

class Snapshot {
public:
    // `older` as the difference from `newer`.
    Snapshot(const Drawing& older, const Drawing& newer);

    // The older drawing, given the drawing the snapshot was made against;
    // nothing when `current` is not that drawing (its changed items or its
    // item count differ).
    std::optional<Drawing> restore(const Drawing& current) const;

    // Whether the item lists of the two drawings differ (found while
    // building the snapshot, so callers need not compare them again).
    bool itemsDiffer() const { return spliced_ || !changed_.empty(); }

private:
    Drawing rest_; // the older drawing with no items
    qsizetype newCount_ = 0;
    // Same item count: the slots that differ (index, older item, newer item).
    struct Slot {
        qsizetype index;
        Item older, newer;
    };
    std::vector<Slot> changed_;
    // Any other change of the list: shared front and back lengths and the
    // items in between, older and newer.
    bool spliced_ = false;
    qsizetype front_ = 0, back_ = 0;
    QList<Item> olderMiddle_, newerMiddle_;
};

} // namespace kestrova
