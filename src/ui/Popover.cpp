/*
 * Floats one content widget in a popup window beside an anchor and tells its owner when it closes.
 * showBeside sizes and places the window, then sets open_; hideEvent uses open_ to run onClose
 * once per showing before it returns the keyboard. Closing hides the window without deleting it,
 * so the same object can be shown again.
 */
#include "ui/Popover.h"

#include "ui/Field.h"
#include "ui/Theme.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrova {

namespace {
// Space between the anchor and the popover.
constexpr int gap = 6;
} // namespace

Popover::Popover(QWidget* content)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), content_(content) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    resize(content->size());
    // A window of its own: it paints the panel colour and gives its
    // standard controls the appearance's colours, following changes.
    setAutoFillBackground(true);
    setPalette(Theme::palette());
    themeObserver_ = ObserverToken(Theme::changedNotification, nullptr,
                                   [this](const Notification&) { setPalette(Theme::palette()); });
}

QPoint Popover::placement(QSize size, QRect anchor, QRect screen) {
    // For an anchor at x 100, 20 wide, and a popover 200 wide on a screen starting at 0, this
    // gives -106. The right side is then tried: QRect::right() is 119, the last column inside, so
    // x becomes 119 + 1 + 6 = 126.
    int x = anchor.left() - gap - size.width();
    if (x < screen.left()) {
        const int right = anchor.right() + 1 + gap;
        if (right + size.width() <= screen.right() + 1) x = right;
    }
    int y = anchor.center().y() - size.height() / 2;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // forbids. A popover larger than the screen thus keeps its top left corner in view.
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

void Popover::showBeside(QWidget* anchor) {
    QScreen* screen =
        anchor && anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    const QRect anchorRect = anchor ? QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size())
                                    : QRect(area.center(), QSize(0, 0));
    // Must come before placement, which works from the final size.
    adjustSize();
    move(placement(size(), anchorRect, area));
    anchorWindow_ = anchor ? anchor->window() : nullptr;
    open_ = true;
    show();
    // No field starts focused: the keyboard goes to the popover itself.
    setFocus(Qt::PopupFocusReason);
}

void Popover::mousePressEvent(QMouseEvent* e) {
    // A popup receives the presses outside it; Qt's default closes it.
    if (!transient_ && !rect().contains(e->position().toPoint())) {
        e->accept();
        return;
    }
    QWidget::mousePressEvent(e);
}

void Popover::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        if (transient_) close();
        // Accepted even when not transient, so Escape goes no further and the popover just stays
        // open.
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Popover::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (!open_) return;
    // Cleared before the callback, so another hide event arriving while onClose runs does not call
    // it twice.
    open_ = false;
    if (onClose) onClose();
    if (QWidget* target = Field::focusTargetIn(anchorWindow_))
        target->setFocus(Qt::PopupFocusReason);
}

} // namespace kestrova
