/*
 * Lays out one checkable button per label in a row and lets an exclusive QButtonGroup hold the
 * selection, with each button's id equal to its label's index. A click, by the user or through
 * choose(), makes the group emit idClicked, which is passed on to onChange. setSelectedSegment
 * only changes the checked state, which emits no idClicked, so a panel refresh can show the
 * current unit without calling onChange.
 */
#include "inspector/SegmentedControl.h"

#include "ui/Theme.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace kestrova {

namespace {

// One segment, drawn from the theme so that the chosen one stands out in
// both appearances: the accent with white text when chosen, the field's
// colour (lighter under the pointer) with the text colour otherwise.
class Segment final : public QAbstractButton {
public:
    Segment(const QString& label, QWidget* parent) : QAbstractButton(parent) {
        setText(label);
        setCheckable(true);
        // Repaints the segment as the pointer enters and leaves; without it the hover colour
        // picked in paintEvent could go stale.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 16, 22}; }
    // Lets a narrow row squeeze a segment below the width of its label.
    QSize minimumSizeHint() const override { return {24, 22}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        const bool on = isChecked();
        const QColor fill = on ? Theme::accent().resolve()
                               : (underMouse() ? Theme::fieldHover() : Theme::field()).resolve();
        p.fillPath(box, fill);
        p.setPen(on ? QColor(Qt::white) : Theme::text().resolve());
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

SegmentedControl::SegmentedControl(const QStringList& labels) : group_(new QButtonGroup(this)) {
    group_->setExclusive(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new Segment(labels[i], this);
        group_->addButton(button, i);
        row->addWidget(button);
    }
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        if (onChange) onChange(id);
    });
}

int SegmentedControl::segmentCount() const {
    return int(group_->buttons().size());
}

QString SegmentedControl::label(int index) const {
    QAbstractButton* b = group_->button(index);
    return b ? b->text() : QString();
}

int SegmentedControl::selectedSegment() const {
    return group_->checkedId();
}

// An index without a button leaves the selection as it is; otherwise the exclusive group unchecks
// the previous segment.
void SegmentedControl::setSelectedSegment(int index) {
    if (QAbstractButton* b = group_->button(index)) b->setChecked(true);
}

// Clicking the segment that is already selected leaves it checked but still calls onChange.
void SegmentedControl::choose(int index) {
    if (QAbstractButton* b = group_->button(index)) b->click();
}

} // namespace kestrova
