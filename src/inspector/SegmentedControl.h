#pragma once
// A row of exclusive text segments (the unit chooser of the document
// section). Exactly one segment is selected once one has been chosen;
// choosing by click reports through onChange, selecting in code does not.

#include <QStringList>
#include <QWidget>

#include <functional>

class QButtonGroup;

namespace kestrova {

class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& labels);

    int segmentCount() const;
    QString label(int index) const;
    // -1 when none is selected.
    int selectedSegment() const;
    void setSelectedSegment(int index);
    // Selects the segment as a click does and reports it.
    void choose(int index);

    std::function<void(int)> onChange;

private:
    QButtonGroup* group_ = nullptr;
};

} // namespace kestrova
