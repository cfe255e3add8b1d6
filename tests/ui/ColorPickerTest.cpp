/*
 * Checks how typed text, steps, pointer picks and screen samples become the picker's colour, and
 * what is shown and reported back. Colours are set as RGBA but held as hue, saturation, brightness
 * and opacity, so a grey can keep the hue it had. Many tests count reports through a probe and
 * call the handlers directly; those about focus, popovers and window sampling show real widgets.
 * The stored mode and the screen grab are shared by all pickers, so the fixture isolates the
 * settings and resets the grab after each test.
 */
#include "ui/ColorPicker.h"
#include "ui/Buttons.h"
#include "ui/ColorControls.h"
#include "ui/Field.h"
#include "ui/Popover.h"
#include "ui/ScreenSampler.h"
#include "ui/SettingsSupport.h"
#include "ui/Swatch.h"
#include "ui/UiSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace kestrova;
using Mode = ColorPicker::Mode;

namespace {

class ColorPickerTest : public ::testing::Test {
protected:
    void SetUp() override { Theme::setAppearanceOverride(Appearance::light); }
    void TearDown() override {
        Theme::setAppearanceOverride(std::nullopt);
        // The grab is static and a test may install one that writes to its own locals, so it must
        // not outlive that test.
        ScreenSampler::setGrab({});
    }
    // Choosing a mode writes it to the settings, and a new picker reads it back. Isolation keeps
    // one test's mode from becoming the starting mode of another.
    kestrova::testing::IsolatedSettings settings;
};

// A picker in `mode` showing `color`, counting what it reports.
struct Probe {
    ColorPicker picker;
    int changes = 0;
    RGBA last;
    // The callback captures this, so a probe must not be copied or moved. It is attached last,
    // after the starting mode and colour are in place.
    explicit Probe(Mode mode, const RGBA& color = {1, 0.5, 0, 0.5}) {
        picker.setMode(mode);
        picker.setColor(color);
        picker.onChange = [this](const RGBA& c) {
            ++changes;
            last = c;
        };
    }
    // The opacity text comes last, so Hex gives two strings and the other modes give four.
    QStringList texts() const {
        QStringList t;
        for (Field* f : picker.shownFields())
            t << f->text();
        t << picker.alphaField()->text();
        return t;
    }
    // Stands in for finishing an edit: the text goes straight to the handler, without focus or key
    // events.
    void commit(Field* f, const QString& text) { f->onCommit(text); }
    // The colour passes through RGBA on its way in, and setting it is not a change report: tests
    // call this with the callback attached and still count from 0.
    void setHSB(double h, double s, double b, double a = 1) {
        picker.setColor(HSB{h, s, b, a}.rgba());
    }
};

// The tolerance absorbs the rounding of trips through RGB. Hue is compared as a plain number, so
// 359.9999999 would not match 0.
void expectHSB(const HSB& got, const HSB& want, const char* what) {
    EXPECT_NEAR(got.h, want.h, 1e-6) << what;
    EXPECT_NEAR(got.s, want.s, 1e-6) << what;
    EXPECT_NEAR(got.b, want.b, 1e-6) << what;
    EXPECT_NEAR(got.a, want.a, 1e-6) << what;
}

} // namespace

TEST_F(ColorPickerTest, ModeComesFromTheSettingAndChoosingOneStoresIt) {
    EXPECT_EQ(ColorPicker().mode(), Mode::hex); // nothing stored
    // An unknown name in the settings falls back to Hex, just like an empty setting.
    QSettings().setValue("colorMode", "bogus");
    EXPECT_EQ(ColorPicker().mode(), Mode::hex);
    QSettings().setValue("colorMode", "HSB");
    {
        ColorPicker picker;
        EXPECT_EQ(picker.mode(), Mode::hsb);
        EXPECT_EQ(picker.modePopup()->currentText(), "HSB");
        EXPECT_EQ(picker.shownFields().size(), 3);
        // Choosing "HSL" in the menu stores it and lays out its fields.
        picker.modePopup()->setCurrentIndex(2);
        // Setting the index from code does not make Qt emit activated, which is reserved for a
        // choice by the user, so the test emits it. Index 2 is HSL in the order of titles checked
        // below.
        emit picker.modePopup()->activated(2);
        EXPECT_EQ(picker.mode(), Mode::hsl);
        EXPECT_EQ(QSettings().value("colorMode").toString(), "HSL");
    }
    ColorPicker next;
    EXPECT_EQ(next.mode(), Mode::hsl);
    // Setting the mode from code stores it too, as the settings check after it shows.
    next.setMode(Mode::hex);
    EXPECT_EQ(next.shownFields(), QList<Field*>{next.hexField()});
    EXPECT_EQ(QSettings().value("colorMode").toString(), "Hex");
    QStringList titles;
    for (int i = 0; i < next.modePopup()->count(); ++i)
        titles << next.modePopup()->itemText(i);
    EXPECT_EQ(titles, QStringList({"Hex", "RGB", "HSL", "HSB"}));
}

TEST_F(ColorPickerTest, FieldsShowEachModeRoundedHalfAwayFromZero) {
    struct Case {
        RGBA color;
        Mode mode;
        QStringList texts;
    };
    // For (0.2, 0.4, 0.6) the largest part is 0.6 and the spread 0.4. The hue is 60 × (4 + (0.2 −
    // 0.4) / 0.4) = 210 and the HSB saturation 0.4 / 0.6, shown as 67. HSL has lightness (0.6 +
    // 0.2) / 2 = 0.4 and saturation 0.4 / 0.8 = 0.5. Opacity 0.335 is 33.5 %, shown as 34.
    const Case cases[] = {
        // 0.5 × 255 = 127.5 shows 128; 0.125 opacity shows 13 %.
        {{1, 0.5, 0, 0.125}, Mode::rgb, {"255", "128", "0", "13%"}},
        {{1, 0.5, 0, 0.125}, Mode::hex, {"FF8000", "13%"}},
        {{1, 0.5, 0, 1}, Mode::hsb, {"30", "100", "100", "100%"}},
        {{1, 0.5, 0, 1}, Mode::hsl, {"30", "100", "50", "100%"}},
        // HSL saturation is 0 at lightness 0 and 1.
        {{1, 1, 1, 1}, Mode::hsl, {"0", "0", "100", "100%"}},
        {{0, 0, 0, 0}, Mode::hsl, {"0", "0", "0", "0%"}},
        {{0.5, 0.5, 0.5, 1}, Mode::hsl, {"0", "0", "50", "100%"}},
        {{0.2, 0.4, 0.6, 0.335}, Mode::hsb, {"210", "67", "60", "34%"}},
        {{0.2, 0.4, 0.6, 0.335}, Mode::hsl, {"210", "50", "40", "34%"}},
    };
    for (const Case& c : cases) {
        Probe p(c.mode, c.color);
        EXPECT_EQ(p.texts(), c.texts) << ColorPicker::title(c.mode).toStdString();
        EXPECT_EQ(p.changes, 0); // showing reports nothing
    }
}

TEST_F(ColorPickerTest, TypedTextIsReadAsAnExpressionAndClampedOrWrapped) {
    struct Case {
        Mode mode;
        int field; // 0..2, 3 for the opacity field, -1 for the hex field
        QString text;
        // The result is given as HSB even where an HSL or hex field is typed into, since that is
        // how the picker holds its colour.
        HSB want;
    };
    // Start: hue 200, saturation 0.5, brightness 0.8, alpha 0.75.
    const Case cases[] = {
        {Mode::hsb, 3, "50%", {200, 0.5, 0.8, 0.5}},
        {Mode::hsb, 3, "50", {200, 0.5, 0.8, 0.5}},
        {Mode::hsb, 3, "25*2", {200, 0.5, 0.8, 0.5}},
        {Mode::hsb, 3, "150", {200, 0.5, 0.8, 1}},
        {Mode::hsb, 0, "120°", {120, 0.5, 0.8, 0.75}},
        {Mode::hsb, 0, "-30", {330, 0.5, 0.8, 0.75}},
        {Mode::hsb, 0, "720", {0, 0.5, 0.8, 0.75}},
        {Mode::hsb, 0, "360", {0, 0.5, 0.8, 0.75}},
        {Mode::hsb, 1, "130 %", {200, 1, 0.8, 0.75}},
        {Mode::hsb, 2, "-4", {200, 0.5, 0, 0.75}},
        {Mode::hsl, 0, "90", {90, 0.5, 0.8, 0.75}},
        // Lightness 100 is white whatever the saturation; 0 is black.
        {Mode::hsl, 2, "100", {200, 0, 1, 0.75}},
        {Mode::hsl, 2, "0", {200, 0, 0, 0.75}},
        {Mode::hsl, 2, "150", {200, 0, 1, 0.75}},
        // Lightness 50 with saturation 100 is the pure hue.
        {Mode::hsl, 1, "100", {200, 2 * (1 - 0.6 / 1.0), 1.0, 0.75}},
        {Mode::hex, -1, "f80", {32, 1, 1, 0.75}},
        {Mode::hex, -1, " #00FF00 ", {120, 1, 1, 0.75}},
        // A grey typed as hex keeps the current hue.
        {Mode::hex, -1, "808080", {200, 0, 128 / 255.0, 0.75}},
    };
    for (const Case& c : cases) {
        Probe p(c.mode);
        // In HSL this start is hue 200, lightness 0.8 × (1 − 0.5 / 2) = 0.6 and saturation (0.8 −
        // 0.6) / 0.4 = 0.5. Typing only a new HSL hue therefore leaves the HSB saturation at 0.5
        // and the brightness at 0.8.
        p.setHSB(200, 0.5, 0.8, 0.75);
        const HSB before = p.picker.color();
        Field* f = c.field == 3    ? p.picker.alphaField()
                   : c.field == -1 ? p.picker.hexField()
                                   : p.picker.field(c.field);
        p.commit(f, c.text);
        const std::string what = (ColorPicker::title(c.mode) + " " + c.text).toStdString();
        if (c.mode == Mode::hsl && c.field == 1) {
            // S 100 at the starting lightness 0.6: B = 0.6 + 0.4, s = 2(1 − 0.6).
            expectHSB(p.picker.color(), {200, 0.8, 1, 0.75}, what.c_str());
        } else if (c.mode == Mode::hex && c.text == "f80") {
            // Short hex doubles each digit, so f80 reads as FF8800 and not as the FF8000 used
            // elsewhere.
            EXPECT_EQ(p.picker.color().rgba().hex(), "#FF8800") << what;
            // Hex text carries no opacity, so the old one stays.
            EXPECT_DOUBLE_EQ(p.picker.color().a, 0.75) << what;
        } else {
            expectHSB(p.picker.color(), c.want, what.c_str());
        }
        // A commit reports once if it altered the colour and not at all otherwise. The report must
        // carry the colour the picker now holds.
        EXPECT_EQ(p.changes, p.picker.color() == before ? 0 : 1) << what;
        if (p.changes) {
            EXPECT_EQ(p.last, p.picker.color().rgba()) << what;
        }
    }
}

TEST_F(ColorPickerTest, RGBComponentsClampAndGreysKeepTheHue) {
    Probe p(Mode::rgb, {0.2, 0.4, 0.6, 1});
    // Typed components stop at the ends of 0 to 255 and do not wrap as a hue does.
    p.commit(p.picker.field(0), "300");
    EXPECT_EQ(p.texts()[0], "255");
    p.commit(p.picker.field(0), "-5");
    EXPECT_EQ(p.texts()[0], "0");
    EXPECT_EQ(p.changes, 2);

    Probe grey(Mode::rgb, {0, 0.4, 1, 0.5}); // hue 216
    grey.commit(grey.picker.field(0), "128");
    grey.commit(grey.picker.field(1), "128");
    // The hue is read only now because both commits moved it: red 128 takes it from 216 to about
    // 250, then green 128, equal to red, makes it 240. The third commit gives a grey, which has no
    // hue of its own, so 240 must be kept.
    const double hue = grey.picker.color().h;
    grey.commit(grey.picker.field(2), "128");
    EXPECT_EQ(grey.picker.color().rgba().hex(), "#808080");
    EXPECT_DOUBLE_EQ(grey.picker.color().h, hue);
    EXPECT_EQ(grey.picker.color().s, 0);
    EXPECT_DOUBLE_EQ(grey.picker.color().a, 0.5);
    grey.picker.setMode(Mode::hsb);
    // 128 / 255 is 0.502, so brightness shows 50. The kept hue is still shown although the
    // saturation is 0.
    EXPECT_EQ(grey.texts(), QStringList({QString::number(std::lround(hue)), "0", "50", "50%"}));
}

TEST_F(ColorPickerTest, UnreadableOrUnchangedTextChangesNothing) {
    Probe p(Mode::rgb, {1, 0.5, 0, 0.5});
    const HSB before = p.picker.color();
    // Each text is tried on a component and on the opacity. An empty text counts as unreadable,
    // not as 0.
    for (const char* text : {"abc", "", "12+", "(3", "5 px"}) {
        p.commit(p.picker.field(1), text);
        p.commit(p.picker.alphaField(), text);
    }
    p.picker.setMode(Mode::hex);
    p.commit(p.picker.hexField(), "#12345");
    p.commit(p.picker.hexField(), "zzzzzz");
    // The comparison covers the unrounded HSB values, so rejected text must not even replace a
    // component by its rounded display.
    EXPECT_EQ(p.picker.color(), before);
    EXPECT_EQ(p.changes, 0);
    EXPECT_EQ(p.picker.hexField()->text(), "FF8000");
    // Shown value 128 (127.5 rounded): within 0.001 of it nothing happens,
    // even though the true component is 127.5.
    p.picker.setMode(Mode::rgb);
    p.commit(p.picker.field(1), "128.0005");
    EXPECT_EQ(p.changes, 0);
    // 128.01 is 0.01 away from the shown 128, beyond the tolerance, so it is applied.
    p.commit(p.picker.field(1), "128.01");
    EXPECT_EQ(p.changes, 1);
    // White in HSL: saturation shows 0 and committing 50 leaves it white.
    Probe white(Mode::hsl, {1, 1, 1, 1});
    // At lightness 1 there is no room for saturation: brightness is 1 + 0.5 × min(1, 0) = 1 and
    // the HSB saturation 0. The colour is unchanged, so nothing is reported.
    white.commit(white.picker.field(1), "50");
    EXPECT_EQ(white.changes, 0);
    EXPECT_EQ(white.picker.color().rgba().hex(), "#FFFFFF");
}

TEST_F(ColorPickerTest, StepsWrapTheHueAndMoveOtherFieldsByTheCount) {
    struct Case {
        Mode mode;
        int field;
        HSB start;
        // Signed, in units of the shown value: 8 on a hue of 355 gives 363, which wraps to 3, and
        // −8 on a saturation of 50 gives 42.
        double count;
        QString shown;
    };
    const Case cases[] = {
        {Mode::hsb, 0, {359, 1, 1, 1}, 1, "0"},
        {Mode::hsb, 0, {0, 1, 1, 1}, -1, "359"},
        {Mode::hsb, 0, {355, 1, 1, 1}, 8, "3"},
        {Mode::hsl, 0, {0, 1, 1, 1}, -8, "352"},
        {Mode::hsb, 2, {10, 1, 1, 1}, 1, "100"}, // clamped at 100
        {Mode::hsb, 1, {10, 0.5, 1, 1}, -8, "42"},
        {Mode::rgb, 0, {0, 1, 1, 1}, 1, "255"}, // red stays at 255
        {Mode::rgb, 2, {0, 1, 1, 1}, 8, "8"},
    };
    for (const Case& c : cases) {
        Probe p(c.mode);
        p.setHSB(c.start.h, c.start.s, c.start.b, c.start.a);
        p.picker.field(c.field)->onStep(c.count);
        EXPECT_EQ(p.picker.field(c.field)->text(), c.shown)
            << ColorPicker::title(c.mode).toStdString() << c.field << " " << c.count;
    }
    Probe a(Mode::hex);
    a.setHSB(10, 1, 1, 0.5);
    // Opacity steps are whole percents: 50 + 8 is 58, and a step of −100 from there stops at 0
    // instead of wrapping.
    a.picker.alphaField()->onStep(8);
    EXPECT_DOUBLE_EQ(a.picker.color().a, 0.58);
    a.picker.alphaField()->onStep(-100);
    EXPECT_DOUBLE_EQ(a.picker.color().a, 0);
}

TEST_F(ColorPickerTest, SquareAndBarsMapThePointerToValues) {
    SBSquare square;
    square.resize(216, 200);
    std::vector<std::pair<double, double>> picks;
    // Saturation is x / 216 and brightness 1 − y / 200, each held within 0 to 1. A drag to (54,
    // −40) gives 0.25 and, from above the top edge, 1; (300, 50) gives 1 and 0.75.
    square.onPick = [&](double s, double b) { picks.emplace_back(s, b); };
    square.pointerEvent(PointerEvent::press({0, 0}));
    square.pointerEvent(PointerEvent::drag({216, 200}, {}));
    square.pointerEvent(PointerEvent::drag({54, -40}, {}));
    square.pointerEvent(PointerEvent::drag({300, 50}, {}));
    // A hover or a release picks nothing, so four picks are expected from six events.
    square.pointerEvent(PointerEvent::hover({10, 10}));
    square.pointerEvent(PointerEvent::release({10, 10}));
    const std::vector<std::pair<double, double>> want = {{0, 1}, {1, 0}, {0.25, 1}, {1, 0.75}};
    EXPECT_EQ(picks, want);
    EXPECT_EQ(square.saturation(), 0); // a pick does not move the knob by itself

    Bar bar(Bar::Kind::hue);
    bar.resize(180, 12);
    std::vector<double> values;
    bar.onPick = [&](double v) { values.push_back(v); };
    // The scale is inset by half the bar's height at each end, leaving 168 of the 180 for values:
    // x 90 gives (90 − 6) / 168 = 0.5. Within 6 of an end, or beyond it, the value stays at 0 or
    // 1.
    for (double x : {0.0, 6.0, 3.0, 90.0, 174.0, 200.0, -20.0})
        bar.pointerEvent(PointerEvent::press({x, 6}));
    EXPECT_EQ(values, std::vector<double>({0, 0, 0, 0.5, 1, 1, 0}));
}

TEST_F(ColorPickerTest, PicksGoThroughTheUpdateRule) {
    Probe p(Mode::hsb);
    p.setHSB(100, 0.2, 0.3, 0.4);
    // The controls are sized by hand so that the picks come out as round values: 54 / 216 is 0.25
    // and 1 − 50 / 200 is 0.75.
    p.picker.square()->resize(216, 200);
    p.picker.hueBar()->resize(176, 12);
    p.picker.alphaBar()->resize(176, 12);
    p.picker.square()->pointerEvent(PointerEvent::press({54, 50}));
    expectHSB(p.picker.color(), {100, 0.25, 0.75, 0.4}, "square");
    p.picker.square()->pointerEvent(PointerEvent::drag({54, 50}, {}));
    EXPECT_EQ(p.changes, 1); // the same value again reports nothing
    p.picker.hueBar()->pointerEvent(PointerEvent::press({176, 6}));
    // A pick stops just short of 360 so that the knob stays at the right end; a hue of 0 would
    // send it to the left. Typing 360 wraps to 0 instead.
    EXPECT_DOUBLE_EQ(p.picker.color().h, 359.99); // 360 is clamped
    p.picker.alphaBar()->pointerEvent(PointerEvent::press({6, 6}));
    EXPECT_DOUBLE_EQ(p.picker.color().a, 0);
    // One report each for the square, the hue and the opacity; the repeated drag added none.
    EXPECT_EQ(p.changes, 3);
    // The controls show the colour back.
    EXPECT_DOUBLE_EQ(p.picker.square()->saturation(), 0.25);
    EXPECT_DOUBLE_EQ(p.picker.hueBar()->value(), 359.99 / 360);
    EXPECT_EQ(p.picker.alphaBar()->value(), 0);
    // The held hue of 359.99 is rounded for display without wrapping, hence 360.
    EXPECT_EQ(p.texts(), QStringList({"360", "25", "75", "0%"}));
}

TEST_F(ColorPickerTest, PressingTheSquareCommitsTypedTextFirst) {
    // A shown window is needed because the test works with keyboard focus and a real edit in
    // progress.
    kestrova::testing::TestWindow w;
    ColorPicker picker;
    picker.setMode(Mode::hex);
    picker.setColor({1, 0, 0, 1});
    w.add(picker.view());
    w.window->resize(260, 360);
    w.show();
    QLineEdit* input = picker.alphaField()->input();
    input->setFocus(Qt::MouseFocusReason);
    input->selectAll();
    QTest::keyClicks(input, "20");
    // Typing alone leaves the colour as it was; the text is applied only on commit.
    ASSERT_DOUBLE_EQ(picker.color().a, 1);
    const QSize size = picker.square()->size();
    // The layout decides the size here, so the point is derived from it: half the width is
    // saturation 0.5 and the top edge brightness 1. The opacity of 0.2 proves that the pending
    // text was committed and not overwritten by the pick.
    picker.square()->pointerEvent(PointerEvent::press({size.width() / 2.0, 0}));
    expectHSB(picker.color(), {0, 0.5, 1, 0.2}, "commit then pick");
}

TEST_F(ColorPickerTest, PlaneIsCachedPerHueAndShadesFromWhiteToHueToBlack) {
    SBSquare square;
    square.resize(216, 200);
    square.setHue(120);
    square.grab();
    // The number of planes made so far is only a baseline; what counts is how it grows from here.
    const int made = square.planesMade();
    EXPECT_GE(made, 1);
    // Moving the knob leaves the plane valid, as it depends on the hue alone.
    square.setSB(0.3, 0.9);
    square.grab();
    EXPECT_EQ(square.planesMade(), made);
    square.setHue(120.5);
    // A new hue drops the plane at once, but the next one is made only when painting needs it.
    EXPECT_TRUE(square.cachedPlane().isNull());
    square.grab();
    EXPECT_EQ(square.planesMade(), made + 1);
    const QImage& plane = square.plane();
    // The plane is read as 64 by 64, whatever the size of the square on screen. With a green hue,
    // high red and blue at the left mean white and low red at the right means the full hue.
    const QColor topLeft = plane.pixelColor(0, 0), topRight = plane.pixelColor(63, 0),
                 bottom = plane.pixelColor(32, 63);
    EXPECT_GT(topLeft.red(), 240);
    EXPECT_GT(topLeft.blue(), 240);
    EXPECT_LT(topRight.red(), 20);
    EXPECT_GT(topRight.green(), 235);
    EXPECT_LT(bottom.value(), 12);

    // The opacity strip: checkerboard at the left, the solid colour at the
    // right; the knob sits at the value.
    Bar alpha(Bar::Kind::alpha);
    alpha.resize(176, 12);
    alpha.setRgb({0, 0, 1, 1});
    // Value 0 puts the knob at the left end, clear of the pixels read at x 40 and x 170.
    alpha.setValue(0);
    const QImage strip = alpha.grab().toImage();
    const QColor nearLeft1 = strip.pixelColor(40, 1), nearLeft2 = strip.pixelColor(40, 5);
    EXPECT_NE(nearLeft1, nearLeft2); // two checker squares
    const QColor right = strip.pixelColor(170, 6);
    EXPECT_LT(right.red(), 30);
    EXPECT_GT(right.blue(), 225);
    EXPECT_EQ(Bar::pureHue(360), Bar::pureHue(359.99));
    EXPECT_EQ(Bar::pureHue(0), (RGBA{1, 0, 0, 1}));
    EXPECT_EQ(Bar::pureHue(180), (RGBA{0, 1, 1, 1}));
}

TEST_F(ColorPickerTest, EyedropperSamplesTheGrabAndKeepsTheOpacity) {
    QRect grabbed;
    ScreenSampler::setGrab([&](QRect area) {
        grabbed = area;
        // The image has two pixels per screen point, as on a high-density display, so the sampler
        // has to scale positions before reading a pixel.
        QImage image(area.size() * 2, QImage::Format_ARGB32);
        image.fill(QColor(255, 0, 0));
        QPainter p(&image);
        p.fillRect(QRect(image.width() / 2, 0, image.width() / 2, image.height()),
                   QColor(0x33, 0x66, 0xCC));
        return image;
    });
    EXPECT_TRUE(ScreenSampler::canGrabScreen());
    Probe p(Mode::hex, {0, 1, 0, 0.5});
    p.picker.show({0, 1, 0, 0.5}, nullptr);
    ASSERT_TRUE(p.picker.popover());
    p.picker.sample();
    ScreenSampler* sampler = p.picker.sampler();
    ASSERT_TRUE(sampler);
    EXPECT_TRUE(sampler->fromScreen());
    EXPECT_EQ(sampler->area(), grabbed);
    // While sampling, a click elsewhere does not close the popover.
    EXPECT_FALSE(p.picker.popover()->isTransient());
    // Three quarters across is in the blue right half once scaled by two. Unscaled, the same
    // offset would be only three eighths across the image and read red.
    const QPoint right = grabbed.topLeft() + QPoint(grabbed.width() * 3 / 4, 5);
    // Pointer events use positions within the sampler, so the origin of the area is subtracted.
    sampler->pointerEvent(PointerEvent::press(right - grabbed.topLeft()));
    EXPECT_EQ(p.picker.color().rgba().hex(), "#3366CC");
    EXPECT_DOUBLE_EQ(p.picker.color().a, 0.5);
    EXPECT_EQ(p.changes, 1);
    EXPECT_TRUE(p.picker.popover()->isTransient());
    EXPECT_EQ(p.picker.sampler(), nullptr);

    // Escape cancels and leaves the colour.
    p.picker.sample();
    p.picker.sampler()->keyEvent(KeyEvent::press(Qt::Key_Escape));
    EXPECT_EQ(p.picker.color().rgba().hex(), "#3366CC");
    EXPECT_EQ(p.changes, 1);
    EXPECT_TRUE(p.picker.popover()->isTransient());
    // A grey sample takes its hue as sampled (0), not the old one.
    p.picker.sample();
    // This call takes a screen position, unlike the event above. One point in from the corner is
    // in the red left half.
    p.picker.sampler()->pickAt(grabbed.topLeft() + QPoint(1, 1));
    EXPECT_EQ(p.picker.color().rgba().hex(), "#FF0000");
    p.picker.close();
}

TEST_F(ColorPickerTest, RefusedGrabSamplesTheApplicationWindows) {
    // A null image stands for a refused grab and makes the sampler read the application's own
    // windows.
    ScreenSampler::setGrab([](QRect) { return QImage(); });
    kestrova::testing::TestWindow w;
    auto* patch = w.add(new QWidget);
    // A plain child widget does not paint its palette background by itself; without this the patch
    // would show its parent's colour.
    patch->setAutoFillBackground(true);
    QPalette palette = patch->palette();
    palette.setColor(QPalette::Window, QColor(0x12, 0x9A, 0x4E));
    patch->setPalette(palette);
    patch->setMinimumSize(100, 100);
    w.show();
    std::optional<RGBA> got;
    ScreenSampler sampler([&](std::optional<RGBA> c) { got = c; });
    sampler.start();
    EXPECT_FALSE(sampler.fromScreen());
    const QPoint centre = patch->mapToGlobal(patch->rect().center());
    ASSERT_TRUE(sampler.colorAt(centre));
    EXPECT_EQ(sampler.colorAt(centre)->hex(), "#129A4E");
    sampler.pickAt(centre);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->hex(), "#129A4E");
    // The eyedropper says where it can sample.
    ScreenSampler::setGrab({});
    ColorPicker picker;
    // Whether the screen can be grabbed depends on the platform, so the tip is compared with that
    // answer instead of a fixed one.
    EXPECT_EQ(picker.eyedropper()->toolTip().contains("application"),
              !ScreenSampler::canGrabScreen());
}

TEST_F(ColorPickerTest, SwatchOpensAPickerThatReportsToIt) {
    Swatch swatch;
    swatch.setColor({0, 0, 1, 1});
    std::vector<RGBA> changed;
    int ended = 0;
    swatch.onChange = [&](const RGBA& c) { changed.push_back(c); };
    swatch.onEnd = [&] { ++ended; };
    // With no click handler set, the swatch opens the picker itself.
    swatch.pointerEvent(PointerEvent::press({8, 8}));
    ColorPicker* picker = ColorPicker::swatchPicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->popover());
    EXPECT_TRUE(picker->popover()->isVisible());
    EXPECT_EQ(picker->view()->size(), QSize(240, 330));
    EXPECT_EQ(picker->color().rgba().hex(), "#0000FF");
    // The commit goes from the picker to the swatch, which takes the colour and passes it on
    // through its own change callback.
    picker->alphaField()->onCommit("40");
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_DOUBLE_EQ(changed[0].a, 0.4);
    EXPECT_DOUBLE_EQ(swatch.color().a, 0.4);
    picker->close();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(picker->popover(), nullptr);
    // A second click makes a new picker; the old one is released.
    QPointer<ColorPicker> first(picker);
    swatch.pointerEvent(PointerEvent::press({8, 8}));
    EXPECT_NE(ColorPicker::swatchPicker(), first.data());
    // Deferred deletion waits for the event loop, which does not run here, so the pending deletes
    // are delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ColorPicker::swatchPicker()->close();
    EXPECT_EQ(ended, 2);
}

TEST_F(ColorPickerTest, PopoverOpensLeftOfItsAnchorWhenThereIsRoom) {
    const QRect screen(0, 0, 1000, 800);
    // On the left, x is 500 − 240 − 6 = 254, with a gap of 6. The centre row of the anchor is 307,
    // since QRect rounds down, and 307 − 330 / 2 = 142. For an anchor at 100 the left would start
    // at −146, so x becomes 100 + 16 + 6 = 122. At the top, 7 − 165 is negative and is raised to
    // 0.
    EXPECT_EQ(Popover::placement({240, 330}, QRect(500, 300, 16, 16), screen), QPoint(254, 142));
    // No room on the left: it opens to the right.
    EXPECT_EQ(Popover::placement({240, 330}, QRect(100, 300, 16, 16), screen), QPoint(122, 142));
    // Kept inside the screen vertically.
    EXPECT_EQ(Popover::placement({240, 330}, QRect(500, 0, 16, 16), screen).y(), 0);
}

TEST_F(ColorPickerTest, PopoverClosesOnOutsideClicksOnlyWhileTransient) {
    auto* content = new QWidget;
    content->resize(120, 80);
    Popover popover(content);
    int closes = 0;
    popover.onClose = [&] { ++closes; };
    const auto pressOutside = [&] {
        // A Qt popup receives presses made elsewhere, with positions outside its own rectangle;
        // this event imitates one.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(-20, -20), QPointF(-20, -20),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&popover, &press);
    };
    popover.showBeside(nullptr);
    popover.setTransient(false);
    pressOutside();
    // Escape is held back as well as outside clicks while the popover is not transient.
    QTest::keyClick(&popover, Qt::Key_Escape);
    EXPECT_TRUE(popover.isVisible());
    EXPECT_EQ(closes, 0);
    popover.setTransient(true);
    pressOutside();
    EXPECT_FALSE(popover.isVisible());
    EXPECT_EQ(closes, 1);
    // A closed popover can be shown again, is still transient, and reports each closing once.
    popover.showBeside(nullptr);
    QTest::keyClick(&popover, Qt::Key_Escape);
    EXPECT_FALSE(popover.isVisible());
    EXPECT_EQ(closes, 2);
}

namespace {

// The height of the ink of a grabbed field input: rows holding pixels much
// darker than its background.
int inkHeight(QWidget* input) {
    const QImage image = input->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A value of −1 means that no ink has been found. The first dark row fixes the top, and each
    // later one moves the bottom.
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 110) {
                if (top < 0) top = y;
                bottom = y;
                // One dark pixel is enough for the row to count.
                break;
            }
    // Both end rows count, so ink in rows 5 to 12 is 8 high; an image without ink gives 0.
    return top < 0 ? 0 : bottom - top + 1;
}

} // namespace

// Component numbers of two and three digits are drawn in one size: the
// fields of a shown picker grabbed for 51, 128 and 255.
TEST_F(ColorPickerTest, ComponentDigitsHaveOneSize) {
    Probe p(Mode::rgb);
    p.picker.show({0.2, 128 / 255.0, 1, 1}, nullptr);
    ASSERT_TRUE(p.picker.popover());
    // Lets the shown picker handle its pending layout and paint events before its fields are
    // measured.
    QApplication::processEvents();
    const QList<Field*> fields = p.picker.shownFields();
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(p.texts().mid(0, 3), QStringList({"51", "128", "255"}));
    const int size = fields[0]->input()->font().pixelSize();
    const int ink = inkHeight(fields[0]->input());
    // Blank fields would all have height 0 and match each other, so the reference must hold ink.
    ASSERT_GT(ink, 0);
    for (Field* f : fields) {
        SCOPED_TRACE(f->text().toStdString());
        EXPECT_EQ(f->input()->font().pixelSize(), size);
        // The font info describes the font really used, which can differ from the one asked for,
        // so both sizes are compared.
        EXPECT_EQ(f->input()->fontInfo().pixelSize(), fields[0]->input()->fontInfo().pixelSize());
        EXPECT_EQ(inkHeight(f->input()), ink);
    }
    p.picker.close();
}
