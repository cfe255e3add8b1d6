// The "dieline" section: offset, smoothing, holes, the live preview of the
// would-be die line and the command that makes it.
#include "inspector/Inspector.h"

#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "model/PathGeometry.h"
#include "platform/Feedback.h"
#include "ui/Buttons.h"
#include "ui/Field.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace kestrova {

// Two subpaths of 4 and 6 nodes give "2 shapes · 10 points". Only the shape count has a singular
// form.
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
    // Lengths are held in points, 72 to the inch of 25.4 mm. In millimetres the defaults are 3 mm
    // (about 8.5 pt) and 2 mm (about 5.67 pt); in the other units they are 9 pt and 4.5 pt, which
    // is 0.125 and 0.0625 inch.
    dieOffset->setText(unitFormat(metric ? 3 * 72 / 25.4 : 9, unit));
    dieSmooth->setText(unitFormat(metric ? 2 * 72 / 25.4 : 4.5, unit));

    makeCaption(dieInfo);

    QWidget* fields = fieldRow({{dieOffset, 1}, {dieSmooth, 1}});
    QWidget* checks = checkRow(dieHoles, diePreviewCheck);

    dieOffset->setToolTip(QStringLiteral("How far the cut line sits outside the art"));
    dieSmooth->setToolTip(QStringLiteral(
        "Fills notches and gaps up to twice this wide, for a simpler shape that is easier to "
        "cut and peel"));

    QPointer<Inspector> self(this);
    for (Field* field : {dieOffset, dieSmooth}) {
        // A step or a commit shows the length it leaves and previews at once.
        field->onStep = [self, field](double steps) {
            if (!self) return;
            const Document* doc = self->doc();
            if (!doc) return;
            const Unit u = doc->drawing.unit;
            // The field's text is the only place where this length is kept, so a step reads it
            // back, adds to it and writes it again. Text that does not parse counts as 0.
            const double v = unitParse(field->text(), u).value_or(0) + steps * unitStep(u);
            field->setText(unitFormat(std::max(v, 0.0), u));
            // setChecked() does not send clicked, so the handler connected below stays silent and
            // the preview has to be updated by the next call.
            self->diePreviewCheck->setChecked(true);
            self->updateDiePreview();
        };
        field->onCommit = [self, field](const QString& text) {
            if (!self) return;
            const Document* doc = self->doc();
            if (!doc) return;
            const Unit u = doc->drawing.unit;
            // Text that does not parse stays as typed. dieSettings() then returns nothing, and
            // updateDiePreview() takes the preview away.
            if (const auto v = unitParse(text, u)) field->setText(unitFormat(std::max(*v, 0.0), u));
            self->diePreviewCheck->setChecked(true);
            self->updateDiePreview();
        };
    }
    connect(diePreviewCheck, &QCheckBox::clicked, this, [self] {
        if (self) self->updateDiePreview();
    });
    connect(dieHoles, &QCheckBox::clicked, this, [self] {
        if (!self) return;
        self->diePreviewCheck->setChecked(true);
        self->updateDiePreview();
    });

    auto* make = new TextButton(QStringLiteral("Make die line"), [self] {
        if (!self || !self->doc()) return;
        const auto settings = self->dieSettings();
        // The settings are checked before runObjectCommand(), so a refusal leaves the canvas modes
        // and the preview as they were.
        if (!settings) {
            Feedback::shared().refuse(
                QStringLiteral("Die Line: the offset or the smoothing is not a number."),
                self->doc());
            return;
        }
        const bool keepHoles = self->dieHoles->isChecked();
        self->runObjectCommand([&](Document& d) {
            // The order matters: the timer is stopped so that a pending timeout cannot start
            // another preview, and the box is unchecked first so that updateDiePreview() takes its
            // clearing path and drops an outline in flight. Only then is the die line made, with
            // the cache of the runner that made the previews.
            self->dieLineTimer->stop();
            self->diePreviewCheck->setChecked(false);
            self->updateDiePreview();
            d.dieLineSelection(settings->first, settings->second, keepHoles,
                               &self->dieLineRunner->cache());
        });
    });
    addSection(QStringLiteral("dieline"), QStringLiteral("Die Line"),
               {fields, checks, make, dieInfo});
}

// Returns the offset first and the smoothing second, read in the drawing's current unit. One
// unreadable field is enough to return nothing.
std::optional<std::pair<double, double>> Inspector::dieSettings() const {
    const Document* d = doc();
    if (!d) return std::nullopt;
    const Unit unit = d->drawing.unit;
    const auto distance = unitParse(dieOffset->text(), unit);
    const auto smooth = unitParse(dieSmooth->text(), unit);
    if (!distance || !smooth) return std::nullopt;
    // Negative (or not-a-number) lengths are never passed on.
    const auto clamp = [](double v) { return v > 0 ? v : 0.0; };
    return std::pair{clamp(*distance), clamp(*smooth)};
}

void Inspector::updateDiePreview() {
    // Counts every call, also those that only clear the preview; diePreviewsShown_ counts the
    // results that arrive.
    ++diePreviewRuns_;
    Document* d = doc();
    if (d && diePreviewCheck->isChecked()) {
        const QList<Item> items = d->selectedItems();
        const auto settings = dieSettings();
        if (!items.isEmpty() && settings) {
            // Outlined in the background, however small the art: the last
            // preview stays until the new one arrives.
            QPointer<Inspector> self(this);
            dieLineRunner->run(d->orderedSelection(), settings->first, settings->second,
                               dieHoles->isChecked(), [self](const QList<SubPath>& result) {
                                   if (self) self->showDiePreview(result);
                               });
            // Going on from here would invalidate the run that was just started.
            return;
        }
    }
    // Nothing to preview: an outline in flight is dropped and the preview goes.
    dieLineRunner->invalidate();
    // The canvas is redrawn only if a preview was showing, so calls with the preview off cost no
    // repaint.
    if (canvas_ && canvas_->dieLinePreview) {
        canvas_->dieLinePreview.reset();
        canvas_->update();
    }
    dieInfo->clear();
}

// Receives the runner's result for updateDiePreview(). An empty result removes the old outline and
// says so in the info line, while the preview box stays checked.
void Inspector::showDiePreview(const QList<SubPath>& result) {
    ++diePreviewsShown_;
    if (canvas_) {
        if (result.isEmpty())
            canvas_->dieLinePreview.reset();
        else
            canvas_->dieLinePreview = toPath(result);
        canvas_->update();
    }
    dieInfo->setText(result.isEmpty() ? QStringLiteral("Nothing to outline")
                                      : shapeSummary(result));
}

} // namespace kestrova
