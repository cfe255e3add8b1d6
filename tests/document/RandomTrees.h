#pragma once
// Random trees and selections for the property tests of the document's
// commands: selections hold ids of gone items, repeats and items together
// with their ancestors.

#include "TreeFixtures.h"

#include "text/FontStoreSupport.h"

#include <QHash>

#include <functional>
#include <random>
#include <vector>

namespace kestrova::testing {

class Generator {
public:
    // With `varied`, leaves are rectangles, ellipses, paths, texts and
    // pictures with random styles; otherwise all rectangles alike.
    explicit Generator(unsigned seed, bool varied = false) : rng_(seed), varied_(varied) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
    double between(double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng_);
    }

    Item item(int depth) {
        const QString name = QStringLiteral("n%1").arg(next_++);
        const AffineTransform t = AffineTransform::rotation(between(-3, 3)) *
                                  AffineTransform::scale(between(0.5, 2), between(0.5, 2)) *
                                  AffineTransform::translation(between(-100, 100), between(0, 500));
        Item it;
        if (depth < 3 && chance(0.35)) {
            QList<Item> kids;
            for (int k = 1 + below(4); k > 0; --k)
                kids.append(item(depth + 1));
            it = group(name, kids, t);
        } else {
            it = varied_ ? variedLeaf(name, t) : leaf(name, t);
        }
        it.locked = chance(0.15);
        it.hidden = chance(0.15);
        it.opacity = chance(0.2) ? 0.5 : 1;
        return it;
    }

    QList<Item> tree() {
        QList<Item> items;
        for (int k = 3 + below(6); k > 0; --k)
            items.append(item(0));
        return items;
    }

    // Up to five ids of the drawing, sometimes with an id of no item or a
    // repeated one.
    QList<Uuid> selection(const Drawing& d) {
        const QList<Item> all = d.allItems();
        QList<Uuid> ids;
        if (all.isEmpty()) return ids;
        for (int k = below(6); k > 0; --k)
            ids.append(all[below(int(all.size()))].id);
        if (chance(0.15)) ids.insert(below(int(ids.size()) + 1), Uuid::create());
        if (!ids.isEmpty() && chance(0.1)) ids.append(ids.first());
        return ids;
    }

    std::optional<RGBA> colour() {
        if (chance(0.25)) return std::nullopt;
        return RGBA{between(0, 1), between(0, 1), between(0, 1), 1};
    }

private:
    Item variedLeaf(const QString& name, const AffineTransform& t) {
        Item it = leaf(name, t);
        switch (below(5)) {
        case 0:
            break;
        case 1:
            it.kind = Kind::ellipse(between(1, 50), between(1, 50));
            break;
        case 2:
            it.kind = Kind::path(
                {SubPath{{PathNode::corner({0, 0}), PathNode({40, 10}, {30, 0}, {50, 20}),
                          PathNode::corner({between(0, 30), 40})},
                         chance(0.5)}});
            break;
        case 3: {
            const QString string = chance(0.5) ? QStringLiteral("Hi") : QStringLiteral("AV\nWA");
            TextSpec text = test::robotoText(string, between(6, 40));
            if (chance(0.5)) text.kerning = std::map<std::int64_t, double>{{1, -50}};
            it.kind = Kind::text(text);
            break;
        }
        default:
            it.kind = Kind::image(ImageSpec{QByteArray("picture"), between(5, 60), between(5, 60)});
            break;
        }
        it.fill = colour();
        it.stroke = colour();
        it.strokeWidth = between(0, 4);
        return it;
    }

    std::mt19937 rng_;
    bool varied_ = false;
    int next_ = 0;
};

inline QHash<Uuid, Item> leavesById(const Drawing& d) {
    QHash<Uuid, Item> map;
    for (const Item& item : d.allItems())
        if (!item.kind.isGroup()) map.insert(item.id, item);
    return map;
}

inline QList<Uuid> heldBy(const Drawing& d, const QList<Uuid>& ids) {
    QList<Uuid> kept;
    for (const Uuid& id : ids)
        if (d.find(id)) kept.append(id);
    return kept;
}

// The structural commands, numbered for random choice.
enum StructuralCommand {
    groupC,
    ungroupC,
    deleteC,
    duplicateC,
    replaceC,
    arrangeC,
    insertC,
    cleanC,
    structuralCount
};

// Runs one structural command; `g` chooses its arguments.
inline void runStructural(Document& doc, int c, Generator& g) {
    switch (c) {
    case groupC:
        doc.groupSelection();
        break;
    case ungroupC:
        doc.ungroupSelection();
        break;
    case deleteC:
        doc.deleteSelection();
        break;
    case duplicateC:
        doc.duplicateSelection({10, 10});
        break;
    case replaceC: {
        // New items, nothing, or copies of the selected items with their
        // ids (and so the ids of the items they replace).
        QList<Item> items;
        const int how = g.below(3);
        if (how == 0) items = {g.item(1), g.item(1)};
        if (how == 2) items = doc.selectedItems();
        doc.replaceSelection(items, "Replace");
        break;
    }
    case arrangeC:
        doc.arrange(Document::Arrange(g.below(4)));
        break;
    case insertC: {
        // New items, or copies of existing ones that keep their ids.
        QList<Item> items{g.item(0)};
        const QList<Item> all = doc.drawing.allItems();
        if (!all.isEmpty() && g.chance(0.5)) items.append(all[g.below(int(all.size()))]);
        doc.insert(items, "Paste", g.chance(0.7));
        break;
    }
    case cleanC:
        doc.cleanSelection();
        break;
    default:
        break;
    }
}

// A step of a random history: the drawings before and after a command
// that made an undo step, and the selection when the command started.
struct Step {
    Drawing before, after;
    QList<Uuid> selection;
};

// Records a random sequence of commands on one document and checks its
// history.
class History {
public:
    explicit History(TreeDoc& t) : t_(t), start_(t.doc.drawing) {}

    // Runs the command as one event, inside a gesture when asked. It must
    // make at most one undo step, and none when the drawing stayed equal.
    void run(bool inGesture, const std::function<void()>& command) {
        const Drawing before = t_.doc.drawing;
        const QList<Uuid> selection = t_.doc.selection();
        const int stepsBefore = t_.steps();
        if (inGesture) t_.doc.beginGesture();
        command();
        if (inGesture) t_.doc.endGesture("Gesture");
        t_.endEvent();
        if (t_.steps() == stepsBefore) {
            ASSERT_EQ(t_.doc.drawing, before);
            return;
        }
        ASSERT_EQ(t_.steps(), stepsBefore + 1);
        steps_.push_back({before, t_.doc.drawing, selection});
    }

    // Undoes every step back to the start, each restoring its drawing and
    // the selection it started with (less the ids that drawing lacks); then
    // redoes every step to the end, each restoring its drawing and the
    // selection that was current when it was undone: the one the next step
    // started with, or for the last step the one at the end.
    void undoAndRedoAll() {
        const Drawing end = t_.doc.drawing;
        const QList<Uuid> endSelection = heldBy(end, t_.doc.selection());
        for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
            ASSERT_TRUE(t_.undo());
            ASSERT_EQ(t_.doc.drawing, it->before);
            ASSERT_EQ(t_.doc.selection(), heldBy(it->before, it->selection));
        }
        ASSERT_FALSE(t_.doc.undoManager()->canUndo());
        ASSERT_EQ(t_.doc.drawing, start_);
        for (size_t k = 0; k < steps_.size(); ++k) {
            ASSERT_TRUE(t_.redo());
            ASSERT_EQ(t_.doc.drawing, steps_[k].after);
            ASSERT_EQ(t_.doc.selection(), k + 1 < steps_.size()
                                              ? heldBy(steps_[k].after, steps_[k + 1].selection)
                                              : endSelection);
        }
        ASSERT_EQ(t_.doc.drawing, end);
    }

private:
    TreeDoc& t_;
    Drawing start_;
    std::vector<Step> steps_;
};

} // namespace kestrova::testing
