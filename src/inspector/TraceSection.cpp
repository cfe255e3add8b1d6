// The "trace" section: tracing the single selected picture, with a live
// preview computed by the panel's own trace runner.
#include "inspector/Inspector.h"

#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "model/PathGeometry.h"
#include "ui/Field.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

namespace kestrova {

void Inspector::buildTrace() {
    traceThreshold->setText(QString::number(traceOptions.threshold));
    tracePaths->setText(QString::number(traceOptions.paths));
    traceCorners->setText(QString::number(traceOptions.corners));
    traceNoise->setText(QString::number(traceOptions.noise));

    makeCaption(traceInfo);

    auto* fields = new QWidget;
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    grid->addWidget(traceThreshold, 0, 0);
    grid->addWidget(traceNoise, 0, 1);
    grid->addWidget(tracePaths, 1, 0);
    grid->addWidget(traceCorners, 1, 1);

    QPointer<Inspector> self(this);
    for (QCheckBox* box : {traceInvert, tracePreviewCheck})
        connect(box, &QCheckBox::clicked, this, [self] {
            if (!self) return;
            self->traceOptions.invert = self->traceInvert->isChecked();
            self->updateTracePreview();
        });

    auto* checks = new QWidget;
    auto* row = new QHBoxLayout(checks);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(traceInvert, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(tracePreviewCheck, 0, Qt::AlignVCenter);

    addSection(QStringLiteral("trace"), QStringLiteral("Image Trace"), {fields, checks, traceInfo});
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
