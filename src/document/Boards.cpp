// The artboard commands of Document. Artboards are independent of the item
// tree: adding, editing or removing one never moves an item.

#include "document/Document.h"
#include "document/EditChecks.h"

#include "pathops/Geometry.h"

namespace kestrova {

namespace {

constexpr Size letterSize{612, 792};

} // namespace

void Document::addBoard(std::optional<Rect> rect) {
    if (rect && !EditChecks::isBoardRect(*rect)) return;
    Size size = letterSize;
    if (const Board* selected = board())
        size = selected->rect.size;
    else if (!drawing.boards.isEmpty())
        size = drawing.boards.last().rect.size;

    Board added;
    added.id = Uuid::create();
    added.name = QStringLiteral("Artboard %1").arg(drawing.boards.size() + 1);
    added.rect = rect ? *rect : Rect(drawing.nextBoardOrigin(), size);
    added.color = RGBA{1, 1, 1, 1};
    // Placed right of artboards that reach out of range, it would be out of
    // range itself.
    if (!EditChecks::isBoardRect(added.rect)) return;
    change(QStringLiteral("Add Artboard"), [&](Drawing& d) { d.boards.append(added); });
    setSelectedBoard(added.id);
}

void Document::updateBoard(const QString& name, const std::function<void(Board&)>& edit) {
    if (!selectedBoard_) return;
    const Uuid id = *selectedBoard_;
    change(name, [&](Drawing& d) {
        for (Board& b : d.boards) {
            if (b.id != id) continue;
            Board edited = b;
            edit(edited);
            edited.id = id; // the edit changes the artboard, not which one it is
            if (EditChecks::isAcceptable(b, edited)) b = std::move(edited);
            return;
        }
    });
}

void Document::deleteBoard() {
    if (!selectedBoard_) return;
    const Uuid id = *selectedBoard_;
    change(QStringLiteral("Delete Artboard"),
           [&](Drawing& d) { d.boards.removeIf([&](const Board& b) { return b.id == id; }); });
    setSelectedBoard(std::nullopt);
}

QList<Item> Document::items(const Board& on) const {
    Geometry& geometry = Geometry::shared();
    QList<Item> found;
    for (const Item& item : drawing.items) {
        const Rect bounds = geometry.worldBounds(item);
        if (bounds.isNull()) continue;
        const std::optional<Board> owner = drawing.board(bounds);
        if (owner && owner->id == on.id) found.append(item);
    }
    return found;
}

} // namespace kestrova
