#pragma once
// The item tree of the layers list: one node per item id, front-most item
// first at every level, as a Qt item model.
//
// The model answers from the tree as it stood at the last rebuild, not from
// the live drawing: Qt's views require a model's shape to change only with
// a signal, while the drawing may change under a gesture without a reload.
// What a row shows (kind, name, hidden, locked, place in the tree) is all in
// the reload signature, so between rebuilds the snapshot and the drawing
// agree on everything the list shows.

#include "model/Drawing.h"
#include "platform/Uuid.h"

#include <QAbstractItemModel>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace kestrova {

// The text that changes exactly when the layers list must reload: per item
// in pre-order (back to front), the first 8 characters of its id, its name,
// hidden and locked as "1"/"0", its kind word, its depth and ";".
QString layersSignature(const Drawing& drawing);

// One item of the list. A node stays for the life of the model, so an item
// keeps its identity across rebuilds; `present` says whether the item was
// in the drawing at the last rebuild.
struct LayerNode {
    Uuid id;
    bool present = false;
    LayerNode* parent = nullptr;
    int row = 0;                // displayed position among its siblings
    QList<LayerNode*> children; // displayed order: front-most first
    QString name;
    Kind::Case kind = Kind::Case::rect;
    bool hidden = false;
    bool locked = false;

    bool isGroup() const { return kind == Kind::Case::group; }
};

class LayersPanelModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The pasteboard type of dragged rows: one item id per line.
    static inline const QString dragType = QStringLiteral("com.kestrova.layer");

    explicit LayersPanelModel(QObject* parent = nullptr);
    ~LayersPanelModel() override;

    // Replaces the tree with the drawing's, as one model reset.
    void rebuild(const Drawing& drawing);
    // Gives the listed row of the item its new name and redraws that row;
    // nothing when the item is not listed or keeps its name.
    void updateName(const Uuid& id, const QString& name);

    // The node of an id, made on first use.
    LayerNode* node(const Uuid& id);
    LayerNode* nodeAt(const QModelIndex& index) const;
    // The index of a node shown at the last rebuild; invalid otherwise.
    QModelIndex indexOf(const Uuid& id) const;
    QModelIndex indexOf(const LayerNode* node) const;
    // Top-level nodes, front-most first.
    const QList<LayerNode*>& roots() const { return roots_; }
    // Every present node in displayed pre-order.
    QList<LayerNode*> presentNodes() const;
    // The rows from the root down to the index; comparing two of these
    // orders indexes as the list shows them (top first).
    static QList<int> rowPath(const QModelIndex& index);

    // Reads the ids of a drag: one per line, lines that are not ids skipped.
    static QList<Uuid> draggedIDs(const QMimeData* data);

    // Drops and renames are decided by the panel.
    std::function<bool(const QMimeData*, std::optional<Uuid> target, int childIndex)> canDrop;
    std::function<bool(const QMimeData*, std::optional<Uuid> target, int childIndex)> drop;
    std::function<void(const Uuid&, const QString&)> rename;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    void add(const QList<Item>& items, LayerNode* parent, QList<LayerNode*>& into);
    std::optional<Uuid> targetOf(const QModelIndex& parent) const;
    int dropRow(int row, const QModelIndex& parent) const;

    std::unordered_map<Uuid, std::unique_ptr<LayerNode>> nodes_;
    QList<LayerNode*> roots_;
};

} // namespace kestrova
