#include "inspector/Inspector.h"

#include "inspector/SegmentedControl.h"

#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "platform/UndoManager.h"
#include "ui/Buttons.h"
#include "ui/Field.h"
#include "ui/ScrollAnchor.h"
#include "ui/Swatch.h"
#include "ui/Theme.h"
#include "ui/ViewUtilities.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrova {

namespace {

// Labels whose text colour follows the appearance name their theme colour.
const char* const colorRole = "kestrovaColorRole";

QCheckBox* checkBox(const QString& title, QWidget* parent) {
    auto* box = new QCheckBox(title, parent);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

QLabel* infoLine(QWidget* parent) {
    auto* label = new QLabel(parent);
    // Long texts never widen the window.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

Inspector::Inspector(Document* document, CanvasView* canvasView, QWidget* parent)
    : QWidget(parent), doc_(document), canvas_(canvasView) {
    if (document) docAlive_ = document->lifetime();

    // Every control exists before any section is built.
    xField = new Field(QStringLiteral("X"), std::nullopt, std::nullopt);
    yField = new Field(QStringLiteral("Y"), std::nullopt, std::nullopt);
    wField = new Field(QStringLiteral("W"), std::nullopt, std::nullopt);
    hField = new Field(QStringLiteral("H"), std::nullopt, std::nullopt);
    ratioButton = new IconButton(Icon::link, 28, 16, QStringLiteral("Constrain proportions"));
    rotField = new Field(QString(), Icon(Icon::rotate));
    radiusField = new Field(QString(), Icon(Icon::cornerRadius));
    familyButton = new TextButton(QStringLiteral("Roboto"));
    familyButton->setTitleAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    stylePopup = new QComboBox;
    sizeField = new Field(QStringLiteral("Size"));
    trackingField = new Field(QStringLiteral("Spacing"));
    leadingField = new Field(QStringLiteral("Line"));
    fillSwatch = new Swatch;
    strokeSwatch = new Swatch;
    fillHex = new Field(QString());
    strokeHex = new Field(QString());
    fillOpacity = new Field(QString(), std::nullopt, 56);
    strokeWidthField = new Field(QStringLiteral("W"), std::nullopt, 64);
    offsetField = new Field(QStringLiteral("Offset"));
    roundCheck = checkBox(QStringLiteral("Round corners"), this);
    dieOffset = new Field(QStringLiteral("Offset"));
    dieSmooth = new Field(QStringLiteral("Smooth"));
    dieHoles = checkBox(QStringLiteral("Keep holes"), this);
    diePreviewCheck = checkBox(QStringLiteral("Preview"), this);
    dieInfo = infoLine(this);
    dieLineRunner = std::make_unique<DieLineRunner>();
    dieLineTimer = new QTimer(this);
    dieLineTimer->setSingleShot(true);
    dieLineTimer->setInterval(120);
    traceThreshold = new Field(QStringLiteral("Threshold"));
    traceNoise = new Field(QStringLiteral("Noise"));
    tracePaths = new Field(QStringLiteral("Paths"));
    traceCorners = new Field(QStringLiteral("Corners"));
    traceInvert = checkBox(QStringLiteral("Trace light areas"), this);
    tracePreviewCheck = checkBox(QStringLiteral("Preview"), this);
    traceInfo = infoLine(this);
    traceRunner = std::make_unique<TraceRunner>();
    unitControl =
        new SegmentedControl({QStringLiteral("mm"), QStringLiteral("in"), QStringLiteral("pt")});
    gridField = new Field(QStringLiteral("Grid"));
    canvasSwatch = new Swatch;
    canvasHex = new Field(QString());
    boardName = new Field(QStringLiteral("Name"));
    boardPreset = new QComboBox;
    boardX = new Field(QStringLiteral("X"));
    boardY = new Field(QStringLiteral("Y"));
    boardW = new Field(QStringLiteral("W"));
    boardH = new Field(QStringLiteral("H"));
    boardSwatch = new Swatch;
    boardHex = new Field(QString());
    gridCheck = checkBox(QStringLiteral("Show grid"), this);
    snapCheck = checkBox(QStringLiteral("Snap to grid"), this);
    guidesCheck = checkBox(QStringLiteral("Smart guides"), this);
    colorTimer = new QTimer(this);
    colorTimer->setSingleShot(true);
    colorTimer->setInterval(600);

    // The die-line preview follows the last refresh of a burst.
    connect(dieLineTimer, &QTimer::timeout, this, [this] { updateDiePreview(); });

    // Standard controls (check boxes, pop-up menus, plain labels) take the
    // interface font from the panel.
    setFont(Theme::font());

    // A scroll column that never scrolls sideways and grows downwards.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    // Reached with Tab, not by a click: a click on a control that refuses
    // the keyboard (a check box, a button) would give it to the column,
    // whose change of focus repaints the whole column, before the canvas
    // takes it back.
    scroll_->setFocusPolicy(Qt::TabFocus);
    pin(scroll_, this);

    column_ = new QWidget;
    stack = new QVBoxLayout(column_);
    stack->setSpacing(0);
    stack->setContentsMargins(0, 0, 0, 16);
    stack->addStretch(1);
    scroll_->setWidget(column_);
    // setWidget() turns the column's background filling on, which would
    // paint the application palette's window colour over the panel's own.
    column_->setAutoFillBackground(false);
    scrollAnchor_ = new ScrollAnchor(scroll_, [this] {
        QList<QWidget*> rows;
        for (const QString& key : sectionKeys(true))
            rows.append(sections.value(key));
        return rows;
    });

    build();
    applyTheme();
    observe();
    refresh();
}

Inspector::~Inspector() {
    observers_.clear();
    dieLineTimer->stop();
}

Document* Inspector::doc() const {
    return docAlive_.expired() ? nullptr : doc_;
}

void Inspector::build() {
    buildHeader();
    buildAlign();
    buildLayout();
    buildText();
    buildFill();
    buildStroke();
    buildPath();
    buildDieLine();
    buildTrace();
    buildExport();
    buildDocument();
    buildBoard();
    // The artboard section is built last and shown first.
    if (QWidget* board = sections.value(QStringLiteral("board"))) {
        stack->removeWidget(board);
        stack->insertWidget(0, board);
    }
}

void Inspector::addSection(const QString& key, const std::optional<QString>& title,
                           const QList<QWidget*>& rows, QWidget* trailing) {
    auto* container = new QWidget;
    auto* inner = new QVBoxLayout(container);
    inner->setSpacing(8);
    inner->setContentsMargins(16, 12, 16, 14);

    if (title) {
        auto* titleRow = new QWidget;
        titleRow->setFixedHeight(24);
        auto* label = new QLabel(*title, titleRow);
        label->setFont(Theme::fontSemibold());
        label->setProperty(colorRole, QStringLiteral("text"));
        auto* row = new QHBoxLayout(titleRow);
        row->setContentsMargins(0, 0, trailing ? -4 : 0, 0);
        row->setSpacing(0);
        row->addWidget(label, 0, Qt::AlignVCenter);
        row->addStretch(1);
        if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
        inner->addWidget(titleRow);
    }
    // Rows span the full inner width.
    for (QWidget* r : rows)
        inner->addWidget(r);

    auto* outer = new QWidget;
    auto* outerStack = new QVBoxLayout(outer);
    outerStack->setSpacing(0);
    outerStack->setContentsMargins(0, 0, 0, 0);
    outerStack->addWidget(container);
    outerStack->addWidget(hairline());

    // Before the closing stretch.
    stack->insertWidget(stack->count() - 1, outer);
    sections.insert(key, outer);
}

QWidget* Inspector::fieldRow(std::initializer_list<std::pair<QWidget*, int>> cells) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const auto& [widget, stretch] : cells)
        layout->addWidget(widget, stretch);
    return row;
}

QWidget* Inspector::fieldGrid(std::initializer_list<QWidget*> cells, int leftStretch,
                              int rightStretch) {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    int index = 0;
    for (QWidget* cell : cells) {
        layout->addWidget(cell, index / 2, index % 2);
        ++index;
    }
    layout->setColumnStretch(0, leftStretch);
    layout->setColumnStretch(1, rightStretch);
    return grid;
}

QWidget* Inspector::checkRow(QWidget* left, QWidget* right) {
    QWidget* row = fieldRow({});
    auto* layout = static_cast<QHBoxLayout*>(row->layout());
    layout->addWidget(left, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(right, 0, Qt::AlignVCenter);
    return row;
}

void Inspector::wireHex(Field* hex, std::function<void(Inspector&, Document&, const RGBA&)> apply) {
    QPointer<Inspector> self(this);
    hex->onCommit = [self, apply = std::move(apply)](const QString& text) {
        if (!self) return;
        Document* d = self->doc();
        if (!d) return;
        const std::optional<RGBA> colour = RGBA::fromHex(text);
        if (!colour) {
            self->refresh();
            return;
        }
        apply(*self, *d, *colour);
    };
}

QStringList Inspector::sectionKeys(bool visibleOnly) const {
    QStringList keys;
    for (int i = 0; i < stack->count(); ++i) {
        QWidget* w = stack->itemAt(i)->widget();
        if (!w || (visibleOnly && w->isHidden())) continue;
        keys.append(sections.key(w));
    }
    return keys;
}

void Inspector::refreshHeld() {
    const bool hold = !repaintHeld_ && isVisible();
    if (hold) {
        repaintHeld_ = true;
        setUpdatesEnabled(false);
    }
    refresh();
    if (!hold) return;
    // The first hop runs in the turn that handles the change, after the
    // relayouts the refresh asked for and before the redraw of the canvas
    // and the layers panel; the second, posted from there, in the turn
    // after it, after the relayout those relayouts ask for in turn (the
    // scroll bar shown or hidden).
    QMetaObject::invokeMethod(
        this,
        [this] {
            QMetaObject::invokeMethod(
                this, [this] { releaseRepaint(); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void Inspector::releaseRepaint() {
    if (!repaintHeld_) return;
    repaintHeld_ = false;
    setUpdatesEnabled(true);
    repaint();
}

void Inspector::setSectionHidden(const QString& key, bool hidden) {
    if (QWidget* s = sections.value(key); s && s->isHidden() != hidden) s->setHidden(hidden);
}

void Inspector::observe() {
    QPointer<Inspector> self(this);
    const void* object = doc_;
    observers_.emplace_back(Notifications::selectionChanged, object, [self](const Notification&) {
        if (self) self->refreshHeld();
    });
    observers_.emplace_back(Notifications::drawingChanged, object, [self](const Notification&) {
        if (!self) return;
        Document* d = self->doc();
        // During a gesture only the layout fields follow, and while a text
        // is edited the text section too: a font, style or size picked
        // during the typing shows at once.
        if (d && d->isGestureOpen()) {
            self->refreshLayout();
            if (self->canvas_ && self->canvas_->mode.isText())
                if (const QList<Item> texts = d->textItemsInSelection(); !texts.isEmpty())
                    self->refreshText(texts.front());
        } else {
            self->refresh();
        }
    });
    // An undo asked for while a colour edit is pending ends the edit first,
    // as its own step, so that the undo takes it back at once.
    if (doc_ && doc_->undoManager())
        observers_.emplace_back(UndoManager::willUndoNotification, doc_->undoManager(),
                                [self](const Notification&) {
                                    if (self) self->commitColour();
                                });
    observers_.emplace_back(Notifications::fontsChanged, nullptr, [self](const Notification&) {
        if (self) self->refresh();
    });
    observers_.emplace_back(Theme::changedNotification, nullptr, [self](const Notification&) {
        if (!self) return;
        self->applyTheme();
        self->update();
    });
}

void Inspector::makeCaption(QLabel* label) {
    label->setFont(Theme::sized(label->font(), 10.5));
    label->setProperty(colorRole, QStringLiteral("secondary"));
    colorLabel(label);
}

void Inspector::colorLabel(QLabel* label) {
    const QString role = label->property(colorRole).toString();
    if (role.isEmpty()) return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, role == QLatin1String("secondary")
                                               ? Theme::secondary().resolve()
                                               : Theme::text().resolve());
    label->setPalette(palette);
}

void Inspector::applyTheme() {
    // Standard controls (check boxes, pop-up menus, the scroll bar) take
    // the appearance's colours from the panel's palette.
    setPalette(Theme::palette());
    for (QLabel* label : descendants<QLabel>(this))
        colorLabel(label);
}

void Inspector::runObjectCommand(const std::function<void(Document&)>& command) {
    if (canvas_) canvas_->leaveModes();
    if (Document* d = doc()) command(*d);
}

void Inspector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::panel().resolve());
}

FieldBackground::FieldBackground(QWidget* parent) : QWidget(parent) {}

void FieldBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(path, Theme::field().resolve());
}

} // namespace kestrova
