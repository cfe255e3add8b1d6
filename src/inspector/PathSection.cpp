// The "path" section: outlining and the offset of the selection.
#include "inspector/Inspector.h"

#include "document/Document.h"
#include "platform/Feedback.h"
#include "ui/Buttons.h"
#include "ui/Field.h"
#include "ui/ViewUtilities.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>

namespace kestrova {

void Inspector::buildPath() {
    QPointer<Inspector> self(this);
    auto* outlineButton = new TextButton(QStringLiteral("Outline text and shapes"), [self] {
        if (self) self->runObjectCommand([](Document& d) { d.outline(); });
    });
    auto* strokeButton = new TextButton(QStringLiteral("Outline stroke"), [self] {
        if (self) self->runObjectCommand([](Document& d) { d.outlineStroke(); });
    });
    auto* offsetButton = new TextButton(QStringLiteral("Offset"), [self] {
        Document* d = self ? self->doc() : nullptr;
        if (!d) return;
        const std::optional<double> distance =
            unitParse(self->offsetField->input()->text(), d->drawing.unit);
        if (!distance) {
            Feedback::shared().refuse(QStringLiteral("Offset: the distance is not a number."), d);
            return;
        }
        const bool round = self->roundCheck->isChecked();
        self->runObjectCommand(
            [distance, round](Document& doc) { doc.offsetSelection(*distance, round); });
    });

    // The distance field takes the larger share: its caption and value
    // need more room than the button's short title.
    QWidget* offsetRow = fieldRow({{offsetField, 3}, {offsetButton, 2}});
    roundCheck->setChecked(true);
    addSection(QStringLiteral("path"), QStringLiteral("Path"),
               {outlineButton, strokeButton, offsetRow, roundCheck});
    wirePath();
}

void Inspector::wirePath() {
    QPointer<Inspector> self(this);
    // A typed distance stays in the field until the offset button reads it.
    offsetField->onCommit = [](const QString&) {};
    offsetField->onStep = [self](double n) {
        Document* d = self ? self->doc() : nullptr;
        if (!d) return;
        const Unit unit = d->drawing.unit;
        const double current = unitParse(self->offsetField->input()->text(), unit).value_or(0);
        self->offsetField->setText(unitFormat(current + n * unitStep(unit), unit));
    };
}

} // namespace kestrova
