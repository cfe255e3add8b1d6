/*
 * Draws two flat, mouse-driven buttons and turns pointer events into clicks. Events reach
 * pointerEvent, where the shared trackClick updates the button's armed and hover flags and reports
 * a completed click, which then runs onClick if one is set. Painting resolves the Theme colours
 * afresh from the current flags, so a change of state needs only update(). Neither button accepts
 * keyboard focus, so pressing one leaves the focus in a text field where it was.
 */
#include "ui/Buttons.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestrova {

namespace {

constexpr double cornerRadius = 5;

// Points on the right and bottom edges count as inside: for a 28-point button x may run from 0 to
// 28 inclusive.
bool inside(const QWidget* w, QPointF p) {
    return QRectF(w->rect()).contains(p);
}

// Press, drag and release of the left button: a release inside after a press
// inside is a click. Enter and leave set the hover flag. Returns whether the
// release clicked.
bool trackClick(QWidget* w, const PointerEvent& e, bool& armed, bool& hovering) {
    switch (e.kind) {
    case PointerEvent::Kind::enter:
    case PointerEvent::Kind::leave:
        hovering = e.kind == PointerEvent::Kind::enter;
        w->update();
        return false;
    case PointerEvent::Kind::press:
        // Assigned on any press, so a press of another button or on a disabled widget also
        // disarms.
        armed = e.button == MouseButton::left && inside(w, e.pos) && w->isEnabled();
        return false;
    case PointerEvent::Kind::release: {
        const bool clicked = armed && e.button == MouseButton::left && inside(w, e.pos);
        // Disarmed before the caller runs the action, so one press gives at most one click.
        armed = false;
        // Checked again because the button may have been disabled between press and release.
        return clicked && w->isEnabled();
    }
    default:
        return false;
    }
}

// Buttons take presses, drags and releases; hover moves go on to the parent
// (a row that highlights under the pointer).
bool usesPointer(const PointerEvent& e) {
    return e.kind == PointerEvent::Kind::press || e.kind == PointerEvent::Kind::drag ||
           e.kind == PointerEvent::Kind::release;
}

void fillRounded(QPainter& p, const QRectF& r, const QColor& c) {
    QPainterPath shape;
    shape.addRoundedRect(r, cornerRadius, cornerRadius);
    p.fillPath(shape, c);
}

} // namespace

IconButton::IconButton(Icon icon, double side, double iconSize, const QString& toolTip,
                       std::function<void()> action)
    : onClick(std::move(action)), icon_(icon), iconSize_(iconSize), image_(icon.image(iconSize)),
      tint_(Theme::text()), input_(this, this) {
    const int s = int(std::lround(side));
    setFixedSize(s, s);
    setFocusPolicy(Qt::NoFocus);
    if (!toolTip.isEmpty()) setToolTip(toolTip);
}

void IconButton::setOn(bool on) {
    on_ = on;
    update();
}

void IconButton::setTint(const ThemeColor& tint) {
    tint_ = tint;
    update();
}

void IconButton::setIcon(Icon icon) {
    icon_ = icon;
    // The image is made for iconSize_, so a new icon needs a new one; a new tint does not, as the
    // colour is passed when painting.
    image_ = icon.image(iconSize_);
    update();
}

void IconButton::click() {
    if (onClick) onClick();
}

// On wins over hover, and a disabled button that is on keeps its accent; hover shows only while
// enabled.
std::optional<QColor> IconButton::background() const {
    if (on_) return Theme::accent().resolve();
    if (hovering_ && isEnabled()) return Theme::rowHover().resolve();
    return std::nullopt;
}

QColor IconButton::iconColor() const {
    if (on_) return Qt::white;
    return isEnabled() ? tint_.resolve() : Theme::tertiary().resolve();
}

bool IconButton::pointerEvent(const PointerEvent& e) {
    if (trackClick(this, e, armed_, hovering_)) click();
    return usesPointer(e);
}

void IconButton::changeEvent(QEvent* e) {
    // Both background() and iconColor() depend on the enabled state.
    if (e->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(e);
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (auto bg = background()) fillRounded(p, rect(), *bg);
    // Centres the icon: a side of 28 and an icon of 18 leave (28 - 18) / 2 = 5 on each side.
    const QRectF target((width() - iconSize_) / 2, (height() - iconSize_) / 2, iconSize_,
                        iconSize_);
    image_->paint(p, target, iconColor());
}

TextButton::TextButton(const QString& title, std::function<void()> action)
    : onClick(std::move(action)), title_(title), input_(this, this) {
    setFont(Theme::fontMedium());
    setFixedHeight(24);
    setFocusPolicy(Qt::NoFocus);
    // A low minimum width lets the button give way before its neighbours;
    // the title is cut at its tail then.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextButton::setTitle(const QString& title) {
    title_ = title;
    // sizeHint() depends on the title, so the layout has to ask for it again.
    updateGeometry();
    update();
}

void TextButton::setTitleAlignment(Qt::Alignment alignment) {
    titleAlignment_ = alignment;
    update();
}

void TextButton::click() {
    if (onClick) onClick();
}

QColor TextButton::background() const {
    return (hovering_ ? Theme::fieldHover() : Theme::field()).resolve();
}

QSize TextButton::sizeHint() const {
    const double w = QFontMetricsF(font()).horizontalAdvance(title_);
    // The 16 is the inset of 8 on both sides that paintEvent takes off. A title 41.3 wide gives 42
    // + 16 = 58, which leaves 42 for the text, so it isn't cut at this size.
    return {int(std::ceil(w)) + 16, 24};
}

QSize TextButton::minimumSizeHint() const {
    return {24, 24};
}

bool TextButton::pointerEvent(const PointerEvent& e) {
    if (trackClick(this, e, armed_, hovering_)) click();
    return usesPointer(e);
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, rect(), background());
    p.setPen(Theme::text().resolve());
    p.setFont(font());
    const QRect textRect = rect().adjusted(8, 0, -8, 0);
    const QString shown =
        QFontMetricsF(font()).elidedText(title_, Qt::ElideRight, textRect.width());
    p.drawText(textRect, titleAlignment_, shown);
}

} // namespace kestrova
