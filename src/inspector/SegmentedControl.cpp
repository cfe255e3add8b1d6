#include "inspector/SegmentedControl.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace kestrova {

SegmentedControl::SegmentedControl(const QStringList& labels) : group_(new QButtonGroup(this)) {
    group_->setExclusive(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels[i], this);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        // The segments share the row's width; the style's minimum push-button
        // width would make the panel wider than its column.
        button->setMinimumWidth(24);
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

void SegmentedControl::setSelectedSegment(int index) {
    if (QAbstractButton* b = group_->button(index)) b->setChecked(true);
}

void SegmentedControl::choose(int index) {
    if (QAbstractButton* b = group_->button(index)) b->click();
}

} // namespace kestrova
