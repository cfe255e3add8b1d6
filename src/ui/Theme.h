#pragma once
// The colours and fonts of the interface, in a light and a dark appearance.
// Every view takes its colours and fonts from here and nowhere else.
//
// The appearance is dark when the environment variable KESTROVA_DARK is set,
// else when the application palette's window colour is dark. When it
// changes (the palette changed, or a test overrode it) Theme posts
// Theme::changedNotification so that views repaint.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <optional>

namespace kestrova {

enum class Appearance { light, dark };

// A colour with a value for each appearance; colours that do not change
// with the appearance hold the same value twice.
class ThemeColor {
public:
    ThemeColor(QColor light, QColor dark) : light_(light), dark_(dark) {}

    QColor light() const { return light_; }
    QColor dark() const { return dark_; }
    bool isDynamic() const { return light_ != dark_; }
    QColor resolve(Appearance a) const { return a == Appearance::dark ? dark_ : light_; }
    // The value in the current appearance; views resolve at every paint so
    // that an appearance change is followed.
    QColor resolve() const;

private:
    QColor light_, dark_;
};

namespace Theme {

inline const QString changedNotification = QStringLiteral("KestrovaThemeChanged");

// A colour with a light and a dark value, in that order.
ThemeColor dynamic(QColor light, QColor dark);

// Each made once, on first use.
const ThemeColor& accent();      // selection, focus border, buttons that are on
const ThemeColor& accentSoft();  // translucent fills of marquee and pen preview
const ThemeColor& guide();       // smart guides
const ThemeColor& canvas();      // canvas background without a canvas colour
const ThemeColor& panel();       // panel backgrounds
const ThemeColor& hairline();    // separators
const ThemeColor& field();       // fields and text buttons
const ThemeColor& fieldHover();  // fields and text buttons under the pointer
const ThemeColor& text();        // primary text and icons
const ThemeColor& secondary();   // captions, labels, secondary icons
const ThemeColor& tertiary();    // disabled and dimmed content
const ThemeColor& rowHover();    // rows and icon buttons under the pointer
const ThemeColor& rowSelected(); // the selected row of a list
const ThemeColor& gridMinor();
const ThemeColor& gridMajor();

// The desktop's default sans font at 11 pixels: regular, medium, semibold,
// and the one for numbers typed in fields (regular; the desktop fonts draw
// their digits at equal widths). Interface text is sized in device-
// independent pixels like every other length of the interface: Qt's point
// sizes would be a third larger at 96 dpi.
const QFont& font();
const QFont& fontMedium();
const QFont& fontSemibold();
const QFont& mono();
// The font at a size in device-independent pixels; a fractional size goes
// through points at the screen's logical resolution.
QFont sized(const QFont& font, double pixels);

// A widget palette of the current appearance for standard widgets (check
// boxes, pop-up menus, scroll bars, list views) inside a panel: window and
// base from panel and field, texts from text, disabled texts from tertiary,
// highlight from accent. Panels set it and set it again on changedNotification.
QPalette palette();

// The current appearance (needs the application object for the palette).
Appearance appearance();
// Fixes the appearance (tests, snapshots) or, with nothing, returns to
// following the environment and the palette.
void setAppearanceOverride(std::optional<Appearance> appearance);
// Reads the appearance again and posts changedNotification when it changed.
void refresh();

} // namespace Theme

} // namespace kestrova
