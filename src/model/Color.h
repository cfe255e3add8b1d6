#pragma once
// Colours of the drawing model.

namespace kestrova {

// An sRGB colour with straight (not premultiplied) alpha, components 0…1.
struct RGBA {
    double r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(const RGBA&, const RGBA&) = default;
};

// A colour for the colour picker: hue in degrees, saturation, brightness
// and alpha in 0…1.
struct HSB {
    double h = 0, s = 0, b = 0, a = 1;
    friend bool operator==(const HSB&, const HSB&) = default;
};

} // namespace kestrova
