// The "fill" and "stroke" sections: a colour box (swatch and hex) per paint,
// the opacity and the stroke width, and an add button shown when the
// selection has no such paint.
#include "inspector/Inspector.h"

#include "document/Document.h"
#include "model/Expression.h"
#include "ui/Buttons.h"
#include "ui/Field.h"
#include "ui/Swatch.h"

#include <QHBoxLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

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
    auto* remove = new IconButton(Icon::minus, 24, 16, QStringLiteral("Remove fill"), [this] {
        style(QStringLiteral("Remove Fill"), [](Item& item) { item.fill.reset(); });
    });
    fillRow = fieldRow({{colorBox(fillSwatch, fillHex), 1}, {fillOpacity, 0}, {remove, 0}});
    addSection(QStringLiteral("fill"), QStringLiteral("Fill"), {fillRow}, fillAdd);
}

void Inspector::buildStroke() {
    strokeAdd = new IconButton(Icon::plus, 24, 16, QStringLiteral("Add stroke"));
    auto* remove = new IconButton(Icon::minus, 24, 16, QStringLiteral("Remove stroke"), [this] {
        style(QStringLiteral("Remove Stroke"), [](Item& item) { item.stroke.reset(); });
    });
    strokeRow =
        fieldRow({{colorBox(strokeSwatch, strokeHex), 1}, {strokeWidthField, 0}, {remove, 0}});
    addSection(QStringLiteral("stroke"), QStringLiteral("Stroke"), {strokeRow}, strokeAdd);
    wireFillStroke();
}

namespace {

// A typed number with every occurrence of `drop` and every space removed;
// the rest must be one whole arithmetic expression.
std::optional<double> parseWithout(QString text, const QString& drop) {
    text.remove(drop);
    text.remove(QLatin1Char(' '));
    if (text.isEmpty()) return std::nullopt;
    return evaluate(text);
}

double clampUnit(double v) {
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

void Inspector::style(const QString& name, const std::function<void(Item&)>& edit) {
    if (Document* d = doc()) d->styleSelection(name, edit);
}

void Inspector::wireFillStroke() {
    QPointer<Inspector> self(this);
    fillAdd->onClick = [self] {
        if (self)
            self->style(QStringLiteral("Add Fill"), [](Item& item) {
                item.fill = RGBA{0.78, 0.78, 0.78, 1};
            });
    };
    strokeAdd->onClick = [self] {
        if (!self) return;
        self->style(QStringLiteral("Add Stroke"), [](Item& item) {
            item.stroke = RGBA{0, 0, 0, 1};
            if (item.strokeWidth <= 0) item.strokeWidth = 1;
        });
    };

    fillSwatch->onChange = [self](const RGBA& c) {
        if (self) self->liveColour(true, c);
    };
    strokeSwatch->onChange = [self](const RGBA& c) {
        if (self) self->liveColour(false, c);
    };
    connect(colorTimer, &QTimer::timeout, this, [self] {
        if (self) self->commitColour();
    });

    wireHex(fillHex, [](Inspector& inspector, Document&, const RGBA& typed) {
        inspector.style(QStringLiteral("Fill"), [c = typed](Item& item) {
            RGBA next = c;
            next.a = item.fill ? item.fill->a : 1;
            item.fill = next;
        });
    });
    wireHex(strokeHex, [](Inspector& inspector, Document&, const RGBA& typed) {
        inspector.style(QStringLiteral("Stroke"), [c = typed](Item& item) {
            RGBA next = c;
            next.a = 1;
            item.stroke = next;
        });
    });

    fillOpacity->onCommit = [self](const QString& text) {
        if (!self || !self->doc()) return;
        const std::optional<double> v = parseWithout(text, QStringLiteral("%"));
        if (!v) return;
        self->style(QStringLiteral("Opacity"),
                    [o = clampUnit(*v / 100)](Item& item) { item.opacity = o; });
    };
    fillOpacity->onStep = [self](double n) {
        if (!self) return;
        self->style(QStringLiteral("Opacity"), [n](Item& item) {
            item.opacity = clampUnit((std::round(item.opacity * 100) + n) / 100);
        });
    };

    strokeWidthField->onCommit = [self](const QString& text) {
        if (!self || !self->doc()) return;
        const std::optional<double> v = parseWithout(text, QStringLiteral("pt"));
        if (!v) return;
        self->style(QStringLiteral("Stroke Width"),
                    [w = std::max(*v, 0.0)](Item& item) { item.strokeWidth = w; });
    };
    strokeWidthField->onStep = [self](double n) {
        if (!self) return;
        self->style(QStringLiteral("Stroke Width"), [n](Item& item) {
            item.strokeWidth = std::max(item.strokeWidth + 0.25 * n, 0.0);
        });
    };
}

void Inspector::openColourEdit(const QString& name) {
    Document* d = doc();
    if (!d) return;
    // The colour edit opens a gesture of its own only when none is open; a
    // gesture someone else opened (a drag, text being edited) takes the edit
    // in, and stays theirs to close.
    if (!colourGestureOpen_ && !d->isGestureOpen()) {
        d->beginGesture();
        colourGestureOpen_ = true;
        colourStart_ = d->gestureStart();
    }
    colourName_ = name;
    colorTimer->start();
}

void Inspector::liveColour(bool fill, const RGBA& color) {
    Document* d = doc();
    if (!d) return;
    openColourEdit(QStringLiteral("Colour"));
    // Inside a gesture the command edits in place and makes no undo step.
    d->styleSelection(QStringLiteral("Colour"), [fill, color](Item& item) {
        if (fill)
            item.fill = color;
        else
            item.stroke = color;
    });
}

void Inspector::commitColour() {
    colorTimer->stop();
    if (!colourGestureOpen_) return;
    colourGestureOpen_ = false;
    const std::optional<Drawing> start = std::move(colourStart_);
    colourStart_.reset();
    Document* d = doc();
    // Someone else may have closed the colour gesture meanwhile (a drag that
    // joined it) and opened one of their own: only the gesture that began
    // from the drawing the colour edit started on is ended here.
    if (d && d->isGestureOpen() && start && d->gestureStart() == start) d->endGesture(colourName_);
}

} // namespace kestrova
