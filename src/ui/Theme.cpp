/*
 * Holds the colours and fonts of the interface and decides whether the light or the dark value of
 * a colour applies. The answer is cached in one process-wide State: the first call of appearance()
 * detects it and starts watching the application, and refresh() detects it again when the palette
 * or the override changes. Only a change from an appearance already known repaints the widgets and
 * posts changedNotification. The shared ThemeColor objects keep both values, so they outlast a
 * change and are resolved anew at each paint. State has no lock, so these calls belong on the GUI
 * thread.
 */
#include "ui/Theme.h"

#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace kestrova {

namespace {

// `current` stays empty until the first detection, which lets refresh() tell a first reading from
// a change.
struct State {
    std::optional<Appearance> override;
    std::optional<Appearance> current;
    bool watching = false;
};

State& state() {
    static State s;
    return s;
}

// Follows palette changes of the application.
class PaletteWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning false lets the event go on to the application; the filter only listens.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) Theme::refresh();
        return false;
    }
};

// The first source that answers wins: the override, then the environment variable, whose value is
// not read (even "0" means dark), then the lightness of the window colour. Without an application
// object the result is light.
Appearance detect() {
    State& s = state();
    if (s.override) return *s.override;
    if (qEnvironmentVariableIsSet("KESTROVA_DARK")) return Appearance::dark;
    if (qGuiApp && QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5)
        return Appearance::dark;
    return Appearance::light;
}

void watchPalette() {
    State& s = state();
    // Without an application nothing is marked as watched, so a later call can still install the
    // filter. Once installed, the flag prevents a second one, which would refresh twice per
    // change.
    if (s.watching || !qGuiApp) return;
    s.watching = true;
    qGuiApp->installEventFilter(new PaletteWatcher(qGuiApp));
}

QColor rgb(int r, int g, int b, double alpha = 1) {
    QColor c(r, g, b);
    if (alpha < 1) c.setAlphaF(float(alpha));
    return c;
}

ThemeColor same(QColor c) {
    return {c, c};
}

QFont interfaceFont(QFont::Weight weight) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setWeight(weight);
    return Theme::sized(f, 11);
}

} // namespace

QColor ThemeColor::resolve() const {
    return resolve(Theme::appearance());
}

namespace Theme {

ThemeColor dynamic(QColor light, QColor dark) {
    return {light, dark};
}

// clang-format off
const ThemeColor& accent() { static const ThemeColor c = same(rgb(13, 153, 255)); return c; }
const ThemeColor& accentSoft() { static const ThemeColor c = same(rgb(13, 153, 255, 0.12)); return c; }
const ThemeColor& guide() { static const ThemeColor c = same(rgb(242, 72, 34)); return c; }
const ThemeColor& canvas() { static const ThemeColor c = dynamic(rgb(233, 233, 233), rgb(30, 30, 30)); return c; }
const ThemeColor& panel() { static const ThemeColor c = dynamic(rgb(255, 255, 255), rgb(44, 44, 44)); return c; }
const ThemeColor& hairline() { static const ThemeColor c = dynamic(rgb(230, 230, 230), rgb(61, 61, 61)); return c; }
const ThemeColor& field() { static const ThemeColor c = dynamic(rgb(245, 245, 245), rgb(56, 56, 56)); return c; }
const ThemeColor& fieldHover() { static const ThemeColor c = dynamic(rgb(237, 237, 237), rgb(64, 64, 64)); return c; }
const ThemeColor& text() { static const ThemeColor c = dynamic(rgb(30, 30, 30), rgb(240, 240, 240)); return c; }
const ThemeColor& secondary() { static const ThemeColor c = dynamic(rgb(140, 140, 140), rgb(154, 154, 154)); return c; }
const ThemeColor& tertiary() { static const ThemeColor c = dynamic(rgb(179, 179, 179), rgb(110, 110, 110)); return c; }
const ThemeColor& rowHover() { static const ThemeColor c = dynamic(rgb(242, 242, 242), rgb(54, 54, 54)); return c; }
const ThemeColor& rowSelected() { static const ThemeColor c = dynamic(rgb(229, 244, 255), rgb(12, 58, 94)); return c; }
const ThemeColor& gridMinor() { static const ThemeColor c = same(rgb(0, 0, 0, 0.045)); return c; }
const ThemeColor& gridMajor() { static const ThemeColor c = same(rgb(0, 0, 0, 0.11)); return c; }

// The fonts ask the font database on first use, so the application object must exist by then. They
// are kept for the life of the process.
const QFont& font() { static const QFont f = interfaceFont(QFont::Normal); return f; }
const QFont& fontMedium() { static const QFont f = interfaceFont(QFont::Medium); return f; }
const QFont& fontSemibold() { static const QFont f = interfaceFont(QFont::DemiBold); return f; }
const QFont& mono() { static const QFont f = interfaceFont(QFont::Normal); return f; }
// clang-format on

QFont sized(const QFont& font, double pixels) {
    QFont f = font;
    // setPixelSize() takes whole numbers only, so a size such as 11.5 goes through points instead:
    // at 96 dpi it becomes 11.5 * 72 / 96 = 8.625 points.
    if (pixels == std::round(pixels)) {
        f.setPixelSize(int(pixels));
        return f;
    }
    const QScreen* screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96;
    f.setPointSizeF(pixels * 72 / dpi);
    return f;
}

// Starts from the application's palette, so roles not set below keep the desktop's colours.
QPalette palette() {
    const Appearance a = appearance();
    QPalette p = qGuiApp ? QGuiApplication::palette() : QPalette();
    // The disabled group gets the same colour unless another is given; only the three text roles
    // pass one.
    const auto set = [&p](QPalette::ColorRole role, const QColor& c,
                          std::optional<QColor> disabled = std::nullopt) {
        p.setColor(QPalette::Active, role, c);
        p.setColor(QPalette::Inactive, role, c);
        p.setColor(QPalette::Disabled, role, disabled.value_or(c));
    };
    // The qualified name is needed because the new local `text` already hides the function in its
    // own initialiser.
    const QColor text = Theme::text().resolve(a), dimmed = tertiary().resolve(a);
    set(QPalette::Window, panel().resolve(a));
    set(QPalette::Base, field().resolve(a));
    set(QPalette::AlternateBase, rowHover().resolve(a));
    set(QPalette::Button, field().resolve(a));
    set(QPalette::Light, fieldHover().resolve(a));
    set(QPalette::Midlight, fieldHover().resolve(a));
    set(QPalette::Mid, hairline().resolve(a));
    set(QPalette::Dark, tertiary().resolve(a));
    set(QPalette::WindowText, text, dimmed);
    set(QPalette::Text, text, dimmed);
    set(QPalette::ButtonText, text, dimmed);
    set(QPalette::PlaceholderText, secondary().resolve(a));
    set(QPalette::Highlight, accent().resolve(a));
    set(QPalette::HighlightedText, QColor(Qt::white));
    set(QPalette::ToolTipBase, field().resolve(a));
    set(QPalette::ToolTipText, text);
    return p;
}

Appearance appearance() {
    State& s = state();
    if (!s.current) {
        watchPalette();
        s.current = detect();
    }
    return *s.current;
}

void setAppearanceOverride(std::optional<Appearance> appearance) {
    state().override = appearance;
    refresh();
}

void refresh() {
    State& s = state();
    watchPalette();
    const Appearance now = detect();
    // A first reading has nothing to compare with, so it is stored without a repaint or a
    // notification.
    const bool changed = s.current && *s.current != now;
    s.current = now;
    if (!changed) return;
    // Every widget paints from Theme at its next paint; views that keep
    // bitmaps or set palettes also listen to the notification.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (QWidget* w : QApplication::allWidgets())
            w->update();
    NotificationCenter::shared().post(changedNotification);
}

} // namespace Theme

} // namespace kestrova
