#pragma once
// Colours of the drawing model and their conversions: hexadecimal text,
// hue/saturation/brightness and the platform colour. All pure functions.

#include <QString>

#include <optional>

class QColor;

namespace kestrova {

// An sRGB colour with straight (not premultiplied) alpha, components 0…1.
struct RGBA {
    double r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(const RGBA&, const RGBA&) = default;

    // "#RRGGBB" in upper case; alpha is not written. Each component is
    // scaled by 255 and rounded half away from zero; components outside
    // 0…1 are clamped to 00…FF and a NaN component is written as 00.
    QString hex() const;

    // Reads "#rgb", "#rrggbb", "rgb" or "rrggbb" (either case), with
    // spaces and tabs around it; alpha is 1. Anything else gives nothing.
    static std::optional<RGBA> fromHex(const QString& text);

    // The colour as sRGB components; an invalid colour gives opaque black.
    static RGBA fromColor(const QColor& color);
};

// A colour for the colour picker: hue in degrees, saturation, brightness
// and alpha in 0…1.
struct HSB {
    double h = 0, s = 0, b = 0, a = 1;
    friend bool operator==(const HSB&, const HSB&) = default;

    // Hue in 0 ≤ h < 360 (0 for greys); alpha is kept.
    static HSB fromRGBA(const RGBA& c);
    // The colour back; hue 360 gives the same colour as hue 0.
    RGBA rgba() const;
};

} // namespace kestrova
