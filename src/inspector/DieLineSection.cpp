// The "dieline" section: offset, smoothing, holes, the live preview of the
// would-be die line and the command that makes it.
#include "inspector/Inspector.h"

#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "model/PathGeometry.h"
#include "pathops/DieLine.h"
#include "platform/Feedback.h"
#include "ui/Buttons.h"
#include "ui/Field.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace kestrova {

QString Inspector::shapeSummary(const QList<SubPath>& subs) {
    qsizetype nodes = 0;
    for (const SubPath& s : subs)
        nodes += s.nodes.size();
    return QStringLiteral("%1 %2 · %3 points")
        .arg(subs.size())
        .arg(subs.size() == 1 ? QStringLiteral("shape") : QStringLiteral("shapes"))
        .arg(nodes);
}

void Inspector::buildDieLine() {
    // Initial texts from the unit at build time; later unit changes only
    // change how they are read.
    const Document* d = doc();
    const Unit unit = d ? d->drawing.unit : Unit::pt;
    const bool metric = unit == Unit::mm;
    dieOffset->setText(unitFormat(metric ? 3 * 72 / 25.4 : 9, unit));
    dieSmooth->setText(unitFormat(metric ? 2 * 72 / 25.4 : 4.5, unit));

    makeCaption(dieInfo);

    auto* fields = new QWidget;
    auto* fieldRow = new QHBoxLayout(fields);
    fieldRow->setContentsMargins(0, 0, 0, 0);
    fieldRow->setSpacing(8);
    fieldRow->addWidget(dieOffset, 1);
    fieldRow->addWidget(dieSmooth, 1);

    auto* checks = new QWidget;
    auto* checkRow = new QHBoxLayout(checks);
    checkRow->setContentsMargins(0, 0, 0, 0);
    checkRow->setSpacing(8);
    checkRow->addWidget(dieHoles, 0, Qt::AlignVCenter);
    checkRow->addStretch(1);
    checkRow->addWidget(diePreviewCheck, 0, Qt::AlignVCenter);

    QPointer<Inspector> self(this);
    connect(diePreviewCheck, &QCheckBox::clicked, this, [self] {
        if (self) self->updateDiePreview();
    });
    connect(dieHoles, &QCheckBox::clicked, this, [self] {
        if (!self) return;
        self->diePreviewCheck->setChecked(true);
        self->updateDiePreview();
    });

    auto* make = new TextButton(QStringLiteral("Make die line"), [self] {
        if (!self) return;
        Document* doc = self->doc();
        if (!doc) return;
        const Unit u = doc->drawing.unit;
        const auto distance = unitParse(self->dieOffset->text(), u);
        const auto smooth = unitParse(self->dieSmooth->text(), u);
        const bool keepHoles = self->dieHoles->isChecked();
        self->runObjectCommand([&](Document& d) {
            self->diePreviewCheck->setChecked(false);
            self->updateDiePreview();
            if (distance && smooth)
                d.dieLineSelection(*distance, *smooth, keepHoles);
            else
                Feedback::shared().beep();
        });
    });
    addSection(QStringLiteral("dieline"), QStringLiteral("Die Line"),
               {fields, checks, make, dieInfo});
}

void Inspector::updateDiePreview() {
    ++diePreviewRuns_;
    Document* d = doc();
    if (d && diePreviewCheck->isChecked()) {
        const QList<Item> items = d->selectedItems();
        const Unit unit = d->drawing.unit;
        const auto distance = unitParse(dieOffset->text(), unit);
        const auto smooth = unitParse(dieSmooth->text(), unit);
        if (!items.isEmpty() && distance && smooth) {
            const QList<SubPath> result =
                PathOps::dieLine(d->orderedSelection(), *distance, *smooth, dieHoles->isChecked());
            if (canvas_) {
                if (result.isEmpty())
                    canvas_->dieLinePreview.reset();
                else
                    canvas_->dieLinePreview = toPath(result);
                canvas_->update();
            }
            dieInfo->setText(result.isEmpty() ? QStringLiteral("Nothing to outline")
                                              : shapeSummary(result));
            return;
        }
    }
    if (canvas_ && canvas_->dieLinePreview) {
        canvas_->dieLinePreview.reset();
        canvas_->update();
    }
    dieInfo->clear();
}

} // namespace kestrova
