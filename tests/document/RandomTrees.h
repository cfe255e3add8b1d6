#pragma once
// Random trees and selections for the property tests of the document's
// commands: selections hold ids of gone items, repeats and items together
// with their ancestors.

#include "TreeFixtures.h"

#include <QHash>

#include <random>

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
            TextSpec text;
            text.string = chance(0.5) ? QStringLiteral("Hi") : QStringLiteral("AV\nWA");
            text.family = QStringLiteral("Roboto");
            text.variant = QStringLiteral("400");
            text.size = between(6, 40);
            text.lineHeight = 1.2;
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

} // namespace kestrova::testing
