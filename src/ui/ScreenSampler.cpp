/*
 * Covers the desktop with a still picture of itself and reports the colour of the pixel the user
 * clicks. start takes the picture before its window appears, from the injected grab if one is set
 * and otherwise from the screens, and falls back to the application's own windows when that yields
 * nothing. colorAt reads only this picture. A pick, a cancel and a hide from outside all end in
 * finish, which reports once per start.
 */
#include "ui/ScreenSampler.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace kestrova {

namespace {

// One function shared by all samplers; while it is empty, no grab is injected.
ScreenSampler::Grab& injectedGrab() {
    static ScreenSampler::Grab grab;
    return grab;
}

bool platformAllowsGrab() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Every screen grabbed and put together at its place in `area`.
QImage grabScreens(QRect area) {
    if (!platformAllowsGrab() || area.isEmpty()) return {};
    QImage picture(area.size(), QImage::Format_ARGB32_Premultiplied);
    // Gaps between screens, and screens that gave no picture, stay black.
    picture.fill(Qt::black);
    QPainter p(&picture);
    bool any = false;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QPixmap shot = screen->grabWindow(0);
        if (shot.isNull()) continue;
        // A screen at x -1920 in an area that starts at -1920 lands at 0. The shot may hold more
        // pixels than the screen's logical size, so it is scaled to fit.
        p.drawPixmap(QRectF(screen->geometry().translated(-area.topLeft())), shot,
                     QRectF(shot.rect()));
        any = true;
    }
    p.end();
    return any ? picture : QImage();
}

QRect desktopArea() {
    QRect area;
    for (QScreen* screen : QGuiApplication::screens())
        area |= screen->geometry();
    // Never empty, so colorAt does not divide by a zero width or height.
    return area.isEmpty() ? QRect(0, 0, 1, 1) : area;
}

} // namespace

void ScreenSampler::setGrab(Grab grab) {
    injectedGrab() = std::move(grab);
}

bool ScreenSampler::canGrabScreen() {
    return bool(injectedGrab()) || platformAllowsGrab();
}

ScreenSampler::ScreenSampler(std::function<void(std::optional<RGBA>)> done)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      done_(std::move(done)), input_(this, this) {
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QImage ScreenSampler::applicationWindows(QRect area) {
    QImage picture(area.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(128, 128, 128));
    QPainter p(&picture);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Samplers are left out, so the covering window does not end up in its own picture.
        if (!w->isVisible() || qobject_cast<ScreenSampler*>(w)) continue;
        const QPixmap shot = w->grab();
        p.drawPixmap(QRectF(w->geometry().translated(-area.topLeft())), shot, QRectF(shot.rect()));
    }
    return picture;
}

void ScreenSampler::start() {
    area_ = desktopArea();
    picture_ = injectedGrab() ? injectedGrab()(area_) : grabScreens(area_);
    fromScreen_ = !picture_.isNull();
    if (!fromScreen_) picture_ = applicationWindows(area_);
    finished_ = false;
    setGeometry(area_);
    show();
    raise();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
}

std::optional<RGBA> ScreenSampler::colorAt(QPoint global) const {
    if (picture_.isNull() || !area_.contains(global)) return std::nullopt;
    // The picture may be denser than the area: 3840 pixels over a width of 1920 give a factor of
    // 2, so a point 100 from the left reads column 200. The min below keeps rounding from stepping
    // past the last column.
    const double sx = double(picture_.width()) / area_.width();
    const double sy = double(picture_.height()) / area_.height();
    const int x = std::min(picture_.width() - 1, int((global.x() - area_.left()) * sx));
    const int y = std::min(picture_.height() - 1, int((global.y() - area_.top()) * sy));
    QColor c = picture_.pixelColor(x, y);
    c.setAlphaF(1);
    return RGBA::fromColor(c);
}

void ScreenSampler::pickAt(QPoint global) {
    finish(colorAt(global));
}

void ScreenSampler::cancel() {
    finish(std::nullopt);
}

void ScreenSampler::finish(std::optional<RGBA> color) {
    if (finished_) return;
    // Set before hide(), which comes back through hideEvent into finish with nullopt and would
    // otherwise report a cancel ahead of the picked colour.
    finished_ = true;
    hide();
    if (done_) done_(color);
}

// Everything but hover counts as handled. Positions are relative to the window, so the area's
// corner is added to make them global.
bool ScreenSampler::pointerEvent(const PointerEvent& e) {
    if (e.kind != PointerEvent::Kind::press) return e.kind != PointerEvent::Kind::hover;
    if (e.button == MouseButton::left)
        pickAt(area_.topLeft() + e.pos.toPoint());
    else
        cancel();
    return true;
}

bool ScreenSampler::keyEvent(const KeyEvent& e) {
    if (e.kind == KeyEvent::Kind::press && e.key == Qt::Key_Escape) {
        cancel();
        return true;
    }
    return false;
}

void ScreenSampler::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Closed from outside (the window system, a lost grab): a cancel.
    finish(std::nullopt);
}

void ScreenSampler::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(QRectF(rect()), picture_);
}

} // namespace kestrova
