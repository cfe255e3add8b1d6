#include "ui/Field.h"

#include "ui/Theme.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <QResizeEvent>
#include <QWheelEvent>

#include <cmath>

namespace kestrova {

namespace {

Field::FocusTarget& focusTarget() {
    static Field::FocusTarget target;
    return target;
}

// The caption icon, drawn in Theme::secondary.
class IconView : public QWidget {
public:
    explicit IconView(Icon icon) : image_(icon.image(14)) { setFixedSize(14, 14); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        image_->paint(p, QRectF(0, 0, 14, 14), Theme::secondary().resolve());
    }

private:
    std::shared_ptr<const IconImage> image_;
};

} // namespace

Field::Field(const QString& label, std::optional<Icon> icon, std::optional<double> width)
    : inputAdapter_(this, this) {
    setFixedHeight(24);
    if (width) setFixedWidth(int(std::lround(*width)));
    setFocusPolicy(Qt::NoFocus);

    // Narrow margins leave the value the room: the inspector's 240 points
    // hold two fields side by side.
    auto* row = new QHBoxLayout(this);
    row->setSpacing(4);
    label_ = new QLabel(label, this);
    label_->setFont(Theme::font());
    label_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    int leading = 6;
    if (icon) {
        iconView_ = new IconView(*icon);
        iconView_->setParent(this);
        row->addWidget(iconView_, 0, Qt::AlignVCenter);
        leading = 5;
        label_->hide();
    } else if (!label.isEmpty()) {
        row->addWidget(label_);
    } else {
        label_->hide();
    }
    row->setContentsMargins(leading, 0, 4, 0);

    input_ = new QLineEdit(this);
    input_->setFrame(false);
    // The field's own margins surround the value; the line edit's two
    // pixels at each side would only take room from it.
    input_->setTextMargins(-2, 0, -2, 0);
    input_->setFont(Theme::mono());
    input_->setAttribute(Qt::WA_MacShowFocusRect, false);
    input_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The input takes the room the row leaves it: a value wider than that is
    // clipped at its end, never the row widened.
    input_->setMinimumWidth(1);
    row->addWidget(input_, 1, Qt::AlignVCenter);
    input_->installEventFilter(this);
    inputAdapter_.watch(input_);
    connect(input_, &QLineEdit::textEdited, this, [this] {
        typed_ = true;
        update();
    });

    applyTheme();
    themeObserver_ = ObserverToken(Theme::changedNotification, nullptr,
                                   [this](const Notification&) { applyTheme(); });
}

void Field::applyTheme() {
    QPalette caption = label_->palette();
    caption.setColor(QPalette::WindowText, Theme::secondary().resolve());
    label_->setPalette(caption);
    QPalette pal = input_->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Theme::text().resolve());
    input_->setPalette(pal);
    update();
}

void Field::showFromStart() {
    // The input keeps its caret in view: at the start, the text is shown
    // from its first character and clipped at the input's end.
    input_->setCursorPosition(0);
}

void Field::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    settleLayout();
}

QString Field::text() const {
    return input_->text();
}

void Field::setText(const QString& text) {
    shown_ = text;
    // What the user is typing is never overwritten; a step in progress
    // shows its result in the edited text.
    if (editing_ && !stepping_) {
        heldBack_ = true;
        return;
    }
    heldBack_ = false;
    input_->setText(text);
    // An arrow step keeps the edited text selected; a shown value starts at
    // its first character.
    if (!editing_) showFromStart();
}

void Field::setFocusTarget(FocusTarget target) {
    focusTarget() = std::move(target);
}

QWidget* Field::focusTargetIn(QWidget* window) {
    return focusTarget() && window ? focusTarget()(window) : nullptr;
}

void Field::settleLayout() const {
    // Hit tests need the caption and input placed even before the field
    // was ever shown.
    if (QLayout* l = layout()) l->activate();
}

QRectF Field::scrubZone() const {
    if (!onStep) return {};
    settleLayout();
    double right = 0;
    if (iconView_)
        right = iconView_->x() + iconView_->width();
    else if (!label_->isHidden())
        right = label_->x() + label_->width();
    return {0, 0, right + 4, double(height())};
}

QColor Field::background() const {
    return (hovering_ ? Theme::fieldHover() : Theme::field()).resolve();
}

void Field::step(double count) {
    stepping_ = true;
    if (onStep) onStep(count);
    stepping_ = false;
}

void Field::commitIfTyped() {
    if (!typed_) return;
    typed_ = false;
    if (onCommit) onCommit(input_->text());
}

bool Field::handFocusBack() {
    QWidget* target = focusTargetIn(window());
    if (!target) return false;
    target->setFocus(Qt::OtherFocusReason);
    return true;
}

bool Field::pointerEvent(const PointerEvent& e) {
    using Kind = PointerEvent::Kind;
    switch (e.kind) {
    case Kind::enter:
    case Kind::leave:
        hovering_ = e.kind == Kind::enter;
        update();
        return false;
    case Kind::hover:
        if (scrubZone().contains(e.pos))
            setCursor(Qt::SizeHorCursor);
        else
            unsetCursor();
        return false;
    case Kind::press:
        settleLayout();
        // A press on the input focuses it, so a click handed over directly
        // behaves as a real one; placing the caret stays with the input.
        if (input_->geometry().contains(e.pos.toPoint())) {
            input_->setFocus(Qt::MouseFocusReason);
            return false;
        }
        if (onStep && scrubZone().contains(e.pos)) {
            scrubStart_ = e.pos;
            scrubAccum_ = 0;
            // Scrubbing types nothing: the keys stay with the canvas.
            if (!input_->hasFocus()) handFocusBack();
        } else {
            input_->setFocus(Qt::MouseFocusReason);
        }
        return true;
    case Kind::drag: {
        if (!scrubStart_) return false;
        scrubAccum_ += e.delta.x();
        const double steps = std::trunc(scrubAccum_ / 2);
        if (steps != 0) {
            scrubAccum_ -= 2 * steps;
            step(steps * (e.modifiers.shift ? 8 : 1));
        }
        return true;
    }
    case Kind::release:
        if (!scrubStart_) return false;
        scrubStart_.reset();
        return true;
    }
    return false;
}

bool Field::keyEvent(const KeyEvent& e) {
    if (e.kind != KeyEvent::Kind::press) return false;
    switch (e.key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        commitIfTyped();
        if (!handFocusBack()) input_->clearFocus();
        return true;
    case Qt::Key_Escape:
        // The shown value comes back; nothing is committed.
        typed_ = false;
        input_->setText(shown_);
        handFocusBack();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        if (!onStep) return false;
        stepping_ = true;
        commitIfTyped();
        const double count = (e.key == Qt::Key_Up ? 1 : -1) * (e.modifiers.shift ? 8 : 1);
        if (onStep) onStep(count);
        stepping_ = false;
        input_->selectAll();
        return true;
    }
    default:
        return false;
    }
}

bool Field::passWheel(QWheelEvent* event) {
    // The viewport of the nearest scroll area holding the field.
    QWidget* viewport = parentWidget();
    for (; viewport; viewport = viewport->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(viewport->parentWidget());
        if (area && area->viewport() == viewport) break;
    }
    if (!viewport) return false;
    const QPointF global = event->globalPosition();
    QWheelEvent passed(viewport->mapFromGlobal(global), global, event->pixelDelta(),
                       event->angleDelta(), event->buttons(), event->modifiers(), event->phase(),
                       event->inverted(), event->source(), event->pointingDevice());
    passed.setTimestamp(event->timestamp());
    QCoreApplication::sendEvent(viewport, &passed);
    event->setAccepted(passed.isAccepted());
    return true;
}

bool Field::eventFilter(QObject* watched, QEvent* event) {
    // The field has no use for the wheel; it scrolls the column the field
    // lies in. The input keeps pointer events from travelling up to its
    // parents, so the wheel is handed to the column here.
    if (watched == input_ && event->type() == QEvent::Wheel &&
        passWheel(static_cast<QWheelEvent*>(event)))
        return true;
    if (watched == input_) {
        const auto reason = [event] { return static_cast<QFocusEvent*>(event)->reason(); };
        // A popup (the input's context menu) or another window taking the
        // keyboard for a while does not end editing; the input gets the
        // focus back afterwards.
        const auto passing = [&] {
            return reason() == Qt::PopupFocusReason || reason() == Qt::ActiveWindowFocusReason;
        };
        if (event->type() == QEvent::FocusIn) {
            if (editing_) return false;
            editing_ = true;
            shown_ = input_->text();
            update();
        } else if (event->type() == QEvent::FocusOut && !passing()) {
            editing_ = false;
            update();
            commitIfTyped();
            // An owner's refresh held back during editing shows now.
            if (heldBack_) setText(shown_);
            showFromStart();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Field::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 5, 5);
    p.fillPath(box, background());
    if (showsBorder()) {
        QPainterPath edge;
        edge.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
        p.strokePath(edge, QPen(Theme::accent().resolve(), 1));
    }
}

double unitStep(Unit unit) {
    switch (unit) {
    case Unit::mm:
        return 72 / 25.4;
    case Unit::inch:
        return 4.5;
    case Unit::pt:
        return 1;
    }
    return 1;
}

} // namespace kestrova
