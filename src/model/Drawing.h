#pragma once
// The whole document content and its artboards.

#include "model/Color.h"
#include "model/Item.h"
#include "model/Unit.h"

#include "platform/Rect.h"
#include "platform/Uuid.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kestrova {

struct Board {
    Uuid id = Uuid::create();
    QString name;
    Rect rect;
    RGBA color{1, 1, 1, 1};

    friend bool operator==(const Board& l, const Board& r);
};

struct Drawing {
    std::int64_t version = 2;
    QList<Item> items; // top level, back to front
    Unit unit = Unit::inch;
    QList<Board> boards;
    std::optional<RGBA> canvasColor;
    double gridSize = 9;
    bool showGrid = false;
    bool snapToGrid = false;
    bool smartGuides = true;

    // The default drawing: one white 612 × 792 board named "Letter".
    Drawing();
    // Every field given, as read from a file.
    Drawing(std::int64_t version, QList<Item> items, Unit unit, QList<Board> boards,
            std::optional<RGBA> canvasColor, double gridSize, bool showGrid, bool snapToGrid,
            bool smartGuides);

    friend bool operator==(const Drawing& l, const Drawing& r);
};

// A named artboard size.
struct PageSize {
    QString name;
    Size size;

    static const QList<PageSize>& presets();
    // The first preset within 0.5 pt of the size in either orientation, as
    // stored (not turned to the size's orientation).
    static std::optional<PageSize> matching(Size size);
};

} // namespace kestrova
