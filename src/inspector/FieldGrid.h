#pragma once
// Controls of a panel section laid out in two columns when the section is
// wide enough for two of the widest control side by side, else one below
// the other, in the same reading order. Its minimum width is that of its
// widest control, so a section never asks for more than one column's room
// and its rows stay inside the panel's column whatever the interface font.

#include <QList>
#include <QWidget>

class QGridLayout;

namespace kestrova {

class FieldGrid : public QWidget {
    Q_OBJECT
public:
    struct Cell {
        QWidget* widget;
        // Placement inside its cell in two columns (0: fills the cell).
        Qt::Alignment alignment = {};
    };
    FieldGrid(const QList<Cell>& cells, int spacing);

    int columns() const { return columns_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The widest minimum width of the shown controls.
    int widestCell() const;
    void place(int columns);

    QList<Cell> cells_;
    QGridLayout* grid_ = nullptr;
    int columns_ = 0;
};

} // namespace kestrova
