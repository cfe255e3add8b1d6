// The "path" section: outlining and the offset of the selection.
#include "inspector/Inspector.h"

#include "ui/Field.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace kestrova {

void Inspector::buildPath() {
    auto* offsetRow = new QWidget;
    auto* row = new QHBoxLayout(offsetRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(offsetField, 1);
    row->addWidget(roundCheck);
    addSection(QStringLiteral("path"), QStringLiteral("Path"), {offsetRow});
}

} // namespace kestrova
