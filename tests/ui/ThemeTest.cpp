/*
 * Checks Theme's colours, choice of appearance, change notification, fonts and widget palette
 * inside a running QApplication. What Theme reports depends on process-wide state: the
 * KESTROVA_DARK variable, the application palette and Theme's own override. A test sets one or
 * more of these, calls Theme::refresh() in some cases, and reads the result back through Theme's
 * static functions. The fixture then puts all three back, so tests don't depend on the order they
 * run in.
 */
#include "ui/Theme.h"
#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QPalette>

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

// Restores the environment, palette and override a test changed.
class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override { palette_ = QApplication::palette(); }
    // Runs even after a failed expectation. The override is dropped last, when the environment and
    // palette are already back to their starting state.
    void TearDown() override {
        qunsetenv("KESTROVA_DARK");
        QApplication::setPalette(palette_);
        Theme::setAppearanceOverride(std::nullopt);
    }
    QPalette palette_;
};

} // namespace

TEST_F(ThemeTest, ColoursHaveTheirLightAndDarkValues) {
    struct Row {
        const ThemeColor& colour;
        QColor light, dark;
    };
    const Row rows[] = {
        {Theme::canvas(), QColor(233, 233, 233), QColor(30, 30, 30)},
        {Theme::panel(), QColor(255, 255, 255), QColor(44, 44, 44)},
        {Theme::field(), QColor(245, 245, 245), QColor(56, 56, 56)},
        {Theme::text(), QColor(30, 30, 30), QColor(240, 240, 240)},
        {Theme::rowSelected(), QColor(229, 244, 255), QColor(12, 58, 94)},
    };
    for (const Row& r : rows) {
        // The appearance is passed in, so these checks hold whatever the desktop's current setting
        // is.
        EXPECT_EQ(r.colour.resolve(Appearance::light), r.light);
        EXPECT_EQ(r.colour.resolve(Appearance::dark), r.dark);
        EXPECT_TRUE(r.colour.isDynamic());
    }
    EXPECT_FLOAT_EQ(Theme::canvas().resolve(Appearance::dark).redF(), float(30.0 / 255));
    EXPECT_FLOAT_EQ(Theme::canvas().resolve(Appearance::light).greenF(), float(233.0 / 255));
}

TEST_F(ThemeTest, FixedColoursAreTheSameInBothAppearances) {
    // Taking addresses relies on these accessors returning references, not temporaries.
    for (const ThemeColor* c : {&Theme::accent(), &Theme::accentSoft(), &Theme::guide(),
                                &Theme::gridMinor(), &Theme::gridMajor()}) {
        EXPECT_FALSE(c->isDynamic());
        EXPECT_EQ(c->resolve(Appearance::light), c->resolve(Appearance::dark));
    }
    EXPECT_EQ(Theme::accent().light(), QColor(13, 153, 255));
    // The tolerance is tighter than 8-bit alpha allows: the nearest step to 0.12 is 31/255, about
    // 0.1216, which is off by 0.0016 and would fail.
    EXPECT_NEAR(Theme::accentSoft().light().alphaF(), 0.12, 0.001);
    EXPECT_NEAR(Theme::gridMinor().light().alphaF(), 0.045, 0.001);
}

TEST_F(ThemeTest, AppearanceFollowsTheEnvironmentThenThePalette) {
    QPalette light = palette_;
    light.setColor(QPalette::Window, QColor(239, 239, 239));
    QApplication::setPalette(light);
    Theme::refresh();
    EXPECT_EQ(Theme::appearance(), Appearance::light);
    EXPECT_EQ(Theme::canvas().resolve(), QColor(233, 233, 233));

    qputenv("KESTROVA_DARK", "1");
    // Changing an environment variable sends no Qt event, so Theme has to be told to look again.
    // The palette is still light here, so a dark result shows that the variable wins.
    Theme::refresh();
    EXPECT_EQ(Theme::appearance(), Appearance::dark);
    EXPECT_EQ(Theme::canvas().resolve(), QColor(30, 30, 30));
    qunsetenv("KESTROVA_DARK");

    QPalette dark = palette_;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    QApplication::setPalette(dark);
    EXPECT_EQ(Theme::appearance(), Appearance::dark);

    // The application palette is still dark, so a light result can only come from the override.
    Theme::setAppearanceOverride(Appearance::light);
    EXPECT_EQ(Theme::appearance(), Appearance::light);
}

TEST_F(ThemeTest, ChangesPostOneNotification) {
    // Set before the observer exists, so that reaching a known starting appearance isn't counted.
    Theme::setAppearanceOverride(Appearance::light);
    int posted = 0;
    // Declared after `posted`, so the token is destroyed before the counter its callback writes
    // to.
    ObserverToken token(Theme::changedNotification, nullptr,
                        [&](const Notification&) { ++posted; });
    Theme::setAppearanceOverride(Appearance::light);
    EXPECT_EQ(posted, 0);
    Theme::setAppearanceOverride(Appearance::dark);
    EXPECT_EQ(posted, 1);
    QPalette dark = palette_;
    dark.setColor(QPalette::Window, QColor(20, 20, 20));
    // The dark palette must be in place before the override goes; with a light one, dropping it
    // would change the appearance and post.
    QApplication::setPalette(dark);
    Theme::setAppearanceOverride(std::nullopt); // still dark: no change
    EXPECT_EQ(posted, 1);
    QPalette light = palette_;
    light.setColor(QPalette::Window, QColor(250, 250, 250));
    QApplication::setPalette(light); // a palette change is followed by itself
    // No event loop runs in between, so the notification has to be posted within the setPalette
    // call.
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(Theme::appearance(), Appearance::light);
}

TEST_F(ThemeTest, InterfaceFontsAreElevenDeviceIndependentPixels) {
    // In proportion with the interface's lengths, which are device-
    // independent pixels, whatever resolution the desktop reports.
    for (const QFont* f :
         {&Theme::font(), &Theme::fontMedium(), &Theme::fontSemibold(), &Theme::mono()})
        EXPECT_EQ(QFontInfo(*f).pixelSize(), 11);
    EXPECT_EQ(QFontInfo(Theme::sized(Theme::font(), 13)).pixelSize(), 13);
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    // Fractional sizes are checked in points, since QFont's pixel size is an integer. At 96 dpi,
    // 10.5 pixels is 7.875 points, and 7.875 * 96 / 72 gives 10.5 again.
    EXPECT_NEAR(Theme::sized(Theme::font(), 10.5).pointSizeF() * dpi / 72, 10.5, 1e-9);
    EXPECT_EQ(Theme::fontMedium().weight(), QFont::Medium);
    EXPECT_EQ(Theme::fontSemibold().weight(), QFont::DemiBold);
    EXPECT_EQ(Theme::font().weight(), QFont::Normal);
}

TEST_F(ThemeTest, WidgetPaletteFollowsTheAppearance) {
    for (Appearance a : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(a == Appearance::dark ? "dark" : "light");
        // Theme::palette() takes no appearance, so the override selects which one it is built for.
        Theme::setAppearanceOverride(a);
        const QPalette p = Theme::palette();
        const struct {
            QPalette::ColorRole role;
            QColor expected;
        } rows[] = {
            {QPalette::Window, Theme::panel().resolve(a)},
            {QPalette::WindowText, Theme::text().resolve(a)},
            {QPalette::Base, Theme::field().resolve(a)},
            {QPalette::Text, Theme::text().resolve(a)},
            {QPalette::ButtonText, Theme::text().resolve(a)},
            {QPalette::Highlight, Theme::accent().resolve(a)},
        };
        // Active and Inactive must match, so widgets keep their colours when their window loses
        // focus. The role number is printed to tell which row failed.
        for (const auto& row : rows)
            for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
                EXPECT_EQ(p.color(g, row.role), row.expected) << int(row.role);
        // Disabled text is dimmed, never the enabled colour.
        EXPECT_EQ(p.color(QPalette::Disabled, QPalette::WindowText), Theme::tertiary().resolve(a));
    }
}
