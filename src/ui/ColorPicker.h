#pragma once
// The colour picker: the popover in which every colour of the application
// is edited (fills, strokes, canvas and artboard colours, through a
// Swatch). It holds a saturation-brightness square, hue and opacity bars,
// an eyedropper, and one row of fields whose model (hexadecimal, RGB, HSL
// or HSB) the user chooses in a menu; the choice is remembered in the
// setting "colorMode".
//
// The picker edits an HSB colour and reports every accepted change at once,
// as an RGBA, through onChange; onClose runs when its popover closes. The
// content view exists from construction, so tests drive it without showing
// it.

#include "model/Color.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QWidget;

namespace kestrova {

class Bar;
class Field;
class IconButton;
class Popover;
class SBSquare;
class ScreenSampler;
class Swatch;

class ColorPicker : public QObject {
    Q_OBJECT
public:
    enum class Mode { hex, rgb, hsl, hsb };
    // The menu title of a mode, also its stored value ("Hex", "RGB"…).
    static QString title(Mode mode);
    // The mode with that title; none for anything else.
    static std::optional<Mode> modeTitled(const QString& title);
    // The mode the setting "colorMode" holds; hex when missing or unknown.
    static Mode storedMode();

    ColorPicker();
    ~ColorPicker() override;

    std::function<void(const RGBA&)> onChange;
    std::function<void()> onClose;

    const HSB& color() const { return color_; }
    Mode mode() const { return mode_; }
    // Stores the mode in "colorMode" and shows its fields.
    void setMode(Mode mode);

    // Shows `color` in every control without reporting it (what show()
    // starts with).
    void setColor(const RGBA& color);
    // Shows the popover beside `anchor` with `color`; no field is focused.
    void show(const RGBA& color, QWidget* anchor);
    // The popover while it is open, else null.
    Popover* popover() const;
    // Closes the popover when it is open.
    void close();

    // The content view and its parts.
    QWidget* view() const { return view_; }
    SBSquare* square() const { return square_; }
    Bar* hueBar() const { return hueBar_; }
    Bar* alphaBar() const { return alphaBar_; }
    QComboBox* modePopup() const { return modePopup_; }
    IconButton* eyedropper() const { return eyedropper_; }
    Field* hexField() const { return hexField_; }
    // The component field of index 0, 1 or 2.
    Field* field(int index) const;
    Field* alphaField() const { return alphaField_; }
    // The fields now in the row, left to right (alphaField not included).
    QList<Field*> shownFields() const;

    // The eyedropper: starts sampling the screen; the popover stays open
    // until the sampler reports back. The sampler while it runs.
    void sample();
    ScreenSampler* sampler() const;

    // The number the field of `index` shows in the current mode, rounded
    // half away from zero; 0 in hex mode.
    double current(int index) const;
    // Sets component `index` of the current mode to `value` (clamped or
    // wrapped as the mode's fields are) through the update rule.
    void apply(int index, double value);
    // Text to number: "%", "°" and spaces removed, the rest read as one
    // arithmetic expression.
    static std::optional<double> num(const QString& text);

    // HSL lightness and saturation of an HSB colour (saturation 0 when the
    // lightness is exactly 0 or 1).
    static double hslLightness(const HSB& c);
    static double hslSaturation(const HSB& c);

    // What a press on a swatch does: a new picker showing the swatch's
    // colour beside it, reporting to the swatch's pick() and endPicking().
    // The picker replaces the one opened before, which is released.
    static ColorPicker* openFor(Swatch& swatch);
    // The picker most recently opened by a swatch (null before the first).
    static ColorPicker* swatchPicker();

private:
    void buildView();
    void wireFields();
    void layoutFields();
    void refresh();
    // The update rule: clamps the candidate and, when it differs from the
    // colour, stores it, shows it and reports it.
    void propose(HSB candidate);
    void modeChosen();
    void endSampling(std::optional<RGBA> sampled);
    void popoverClosed();

    HSB color_{0, 0, 0, 1};
    Mode mode_ = Mode::hex;
    QPointer<QWidget> view_;
    SBSquare* square_ = nullptr;
    Bar* hueBar_ = nullptr;
    Bar* alphaBar_ = nullptr;
    QComboBox* modePopup_ = nullptr;
    IconButton* eyedropper_ = nullptr;
    QWidget* fieldsRow_ = nullptr;
    Field* hexField_ = nullptr;
    Field* fields_[3] = {};
    Field* alphaField_ = nullptr;
    QPointer<Popover> popover_;
    bool open_ = false;
    QPointer<ScreenSampler> sampler_;
};

} // namespace kestrova
