// The "trace" section: tracing the single selected picture, with a live
// preview computed by the panel's own trace runner.
#include "inspector/Inspector.h"

#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "model/PathGeometry.h"
#include "ui/Buttons.h"
#include "ui/Field.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <climits>
#include <cmath>

namespace kestrova {

namespace {

// One number field of the section: the setting it edits, its range, the
// weight of one step and the suffix shown after the number.
struct TraceRow {
    Field* field;
    int Tracer::Options::*setting;
    int low, high, stepWeight;
    QString suffix;
    QString tooltip;
};

// The digits and minus signs of the text read as a whole number: "40 %" and
// "40px" give 40, "1.5" gives 15; absent when that is no integer.
std::optional<int> traceNumber(const QString& text) {
    QString kept;
    for (const QChar c : text)
        if (c.isNumber() || c == u'-') kept.append(c);
    // Only ASCII digits after an optional leading minus sign.
    if (kept.isEmpty()) return std::nullopt;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const QChar c = kept[i];
        if (c == u'-' ? i != 0 : (c < u'0' || c > u'9')) return std::nullopt;
    }
    bool ok = false;
    const long long v = kept.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

} // namespace

void Inspector::buildTrace() {
    const QList<TraceRow> rows = {
        {traceThreshold, &Tracer::Options::threshold, 0, 255, 1, QString(),
         QStringLiteral("Pixels darker than this are traced (0–255)")},
        {tracePaths, &Tracer::Options::paths, 0, 100, 1, QStringLiteral("%"),
         QStringLiteral("How closely the curves follow the pixels")},
        {traceCorners, &Tracer::Options::corners, 0, 100, 1, QStringLiteral("%"),
         QStringLiteral("Higher keeps more sharp corners")},
        {traceNoise, &Tracer::Options::noise, 0, 10000, 5, QStringLiteral(" px"),
         QStringLiteral("Specks and holes smaller than this many pixels are dropped")},
    };
    QPointer<Inspector> self(this);
    for (const TraceRow& row : rows) {
        row.field->setToolTip(row.tooltip);
        row.field->setText(QString::number(traceOptions.*row.setting) + row.suffix);
        // Stores a value in range, shows it and previews.
        const auto store = [self, row](int value) {
            if (!self) return;
            self->traceOptions.*row.setting = std::clamp(value, row.low, row.high);
            row.field->setText(QString::number(self->traceOptions.*row.setting) + row.suffix);
            self->tracePreviewCheck->setChecked(true);
            self->updateTracePreview();
        };
        row.field->onStep = [self, row, store](double steps) {
            if (!self) return;
            const double step = std::trunc(steps) * row.stepWeight;
            const double value = double(self->traceOptions.*row.setting) + step;
            store(int(std::clamp(value, double(row.low), double(row.high))));
        };
        row.field->onCommit = [self, row, store](const QString& text) {
            if (!self) return;
            store(traceNumber(text).value_or(self->traceOptions.*row.setting));
        };
    }

    makeCaption(traceInfo);

    QWidget* fields = fieldGrid({traceThreshold, traceNoise, tracePaths, traceCorners}, 1, 1);

    tracePreviewCheck->setChecked(false);
    for (QCheckBox* box : {traceInvert, tracePreviewCheck})
        connect(box, &QCheckBox::clicked, this, [self] {
            if (self) self->traceToggled();
        });

    QWidget* checks = checkRow(traceInvert, tracePreviewCheck);

    auto* trace = new TextButton(QStringLiteral("Trace"), [self] {
        if (self) self->applyTrace();
    });

    addSection(QStringLiteral("trace"), QStringLiteral("Image Trace"),
               {fields, checks, trace, traceInfo});
}

void Inspector::traceToggled() {
    traceOptions.invert = traceInvert->isChecked();
    if (traceInvert->isChecked()) tracePreviewCheck->setChecked(true);
    updateTracePreview();
}

void Inspector::applyTrace() {
    const Document* d = doc();
    if (!d || !traceImageID) return;
    const std::optional<Item> item = d->drawing.find(*traceImageID);
    if (!item) return;
    if (canvas_) canvas_->leaveModes();
    traceInfo->setText(QStringLiteral("Tracing…"));
    QPointer<Inspector> self(this);
    const Uuid id = item->id;
    // Shares the runner with the preview: a preview in flight is dropped, and
    // the result just previewed answers at once.
    traceRunner->run(*item, traceOptions, [self, id](const TraceRunner::Result& result) {
        if (!self || result.imageID != id) return;
        if (self->canvas_) {
            self->canvas_->tracePreview.reset();
            self->canvas_->update();
        }
        if (Document* doc = self->doc()) doc->applyTrace(id, result.paths);
    });
}

void Inspector::refreshTrace(const QList<Item>& items) {
    std::optional<Uuid> picture;
    if (items.size() == 1 && items.front().kind.isImage()) picture = items.front().id;
    setSectionHidden(QStringLiteral("trace"), !picture);
    if (picture != traceImageID) {
        traceImageID = picture;
        traceInfo->clear();
    }
    updateTracePreview();
}

void Inspector::updateTracePreview() {
    const Document* d = doc();
    const std::optional<Item> item =
        d && traceImageID ? d->drawing.find(*traceImageID) : std::nullopt;
    if (item && !item->hidden && tracePreviewCheck->isChecked()) {
        traceInfo->setText(QStringLiteral("Tracing…"));
        QPointer<Inspector> self(this);
        traceRunner->run(*item, traceOptions, [self](const TraceRunner::Result& result) {
            if (self) self->showTracePreview(result);
        });
        return;
    }
    // Nothing to preview: a trace in flight is dropped and the preview goes.
    traceRunner->invalidate();
    if (canvas_ && canvas_->tracePreview) {
        canvas_->tracePreview.reset();
        canvas_->update();
    }
    traceInfo->clear();
}

void Inspector::showTracePreview(const TraceRunner::Result& result) {
    // The user may have moved on to another picture or switched off.
    if (result.imageID != traceImageID || !tracePreviewCheck->isChecked()) return;
    const Document* d = doc();
    const std::optional<Item> item = d ? d->drawing.find(result.imageID) : std::nullopt;
    if (!item || !item->kind.isImage()) return;
    const ImageSpec* image = item->kind.asImage();
    if (canvas_) {
        Path frame;
        frame.addRect(Rect(0, 0, image->width, image->height));
        canvas_->tracePreview = TracePreview{frame.applying(item->transform),
                                             toPath(applying(result.paths, item->transform))};
        canvas_->update();
    }
    traceInfo->setText(result.paths.isEmpty() ? QStringLiteral("Nothing to trace at this threshold")
                                              : shapeSummary(result.paths));
}

} // namespace kestrova
