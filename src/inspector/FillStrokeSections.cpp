// The "fill" and "stroke" sections: a colour box (swatch and hex) per paint,
// the opacity and the stroke width, and an add button shown when the
// selection has no such paint.
#include "inspector/Inspector.h"

#include "ui/Buttons.h"
#include "ui/Field.h"
#include "ui/Swatch.h"

#include <QHBoxLayout>

namespace kestrova {

QWidget* Inspector::colorBox(Swatch* swatch, Field* hex) {
    auto* box = new FieldBackground;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(4, 2, 2, 2);
    row->setSpacing(4);
    row->addWidget(swatch, 0, Qt::AlignVCenter);
    row->addWidget(hex, 1);
    return box;
}

void Inspector::buildFill() {
    fillAdd = new IconButton(Icon::plus, 24, 16, QStringLiteral("Add fill"));
    fillRow = new QWidget;
    auto* row = new QHBoxLayout(fillRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(colorBox(fillSwatch, fillHex), 1);
    row->addWidget(fillOpacity);
    addSection(QStringLiteral("fill"), QStringLiteral("Fill"), {fillRow}, fillAdd);
}

void Inspector::buildStroke() {
    strokeAdd = new IconButton(Icon::plus, 24, 16, QStringLiteral("Add stroke"));
    strokeRow = new QWidget;
    auto* row = new QHBoxLayout(strokeRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(colorBox(strokeSwatch, strokeHex), 1);
    row->addWidget(strokeWidthField);
    addSection(QStringLiteral("stroke"), QStringLiteral("Stroke"), {strokeRow}, strokeAdd);
}

} // namespace kestrova
