#pragma once
// The rows of the layers list: what a row shows (LayerCell) and the
// delegate that paints it and edits its name in place.
//
// A row shows the item's kind icon, its name and two small buttons, an eye
// (hide / show) and a padlock (lock / unlock). The buttons stay out of sight
// unless the row is under the pointer or their state is on. Rows are painted
// rather than built from one widget each, so that a list of thousands of
// items reloads at once; the buttons keep the size, hover background and
// click rule of IconButton.

#include "ui/Icon.h"
#include "ui/LayersPanelModel.h"

#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace kestrova {

class ThemeColor;

struct LayerCell {
    static constexpr double rowHeight = 28;
    static constexpr double buttonSide = 22;
    static constexpr double iconSize = 14;

    std::optional<Uuid> itemID;
    QString name;
    Icon icon = Icon::layerRect;
    bool isItemHidden = false;
    bool locked = false;
    bool hovering = false;

    // What the row of `node` shows; `hovering` when the pointer is over it.
    static LayerCell configure(const LayerNode& node, bool hovering);
    static Icon kindIcon(Kind::Case kind);

    Icon eyeIcon() const { return isItemHidden ? Icon::eyeOff : Icon::eye; }
    Icon lockIcon() const { return locked ? Icon::lock : Icon::unlock; }
    bool eyeVisible() const { return hovering || isItemHidden; }
    bool lockVisible() const { return hovering || locked; }
    const ThemeColor& nameColor() const;
    const ThemeColor& iconTint() const;

    // Places inside the cell's rectangle (the row less its indentation).
    static QRectF iconRect(const QRectF& cell);
    static QRectF eyeRect(const QRectF& cell);
    static QRectF lockRect(const QRectF& cell);
    static QRectF nameRect(const QRectF& cell);
};

// Which of a row's buttons lies under a point.
enum class LayerButton { none, eye, lock };

class LayerRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LayerRowDelegate(LayersPanelModel* model, QObject* parent = nullptr);

    // The id of the row under the pointer, and the button pressed and held.
    std::function<std::optional<Uuid>()> hoveredID;
    std::function<std::pair<std::optional<Uuid>, LayerButton>()> pressedButton;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    LayersPanelModel* model_;
};

} // namespace kestrova
