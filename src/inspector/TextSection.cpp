// The "text" section: font family, style, size, letter spacing, line height
// and alignment of the texts in the selection.
#include "inspector/Inspector.h"

#include "ui/Buttons.h"
#include "ui/Field.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>

namespace kestrova {

void Inspector::buildText() {
    stylePopup->setFocusPolicy(Qt::NoFocus);
    auto* sizes = new QWidget;
    auto* grid = new QGridLayout(sizes);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    grid->addWidget(sizeField, 0, 0);
    grid->addWidget(trackingField, 0, 1);
    grid->addWidget(leadingField, 1, 0);

    auto* aligns = new QWidget;
    auto* row = new QHBoxLayout(aligns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const std::pair<Icon, const char*> cases[] = {{Icon::textLeft, "Align left"},
                                                  {Icon::textCenter, "Centre"},
                                                  {Icon::textRight, "Align right"}};
    for (const auto& [icon, tip] : cases) {
        auto* b = new IconButton(icon, 28, 18, QString::fromUtf8(tip));
        alignButtons.append(b);
        row->addWidget(b);
    }
    row->addStretch(1);
    addSection(QStringLiteral("text"), QStringLiteral("Text"),
               {familyButton, stylePopup, sizes, aligns});
}

} // namespace kestrova
