#pragma once
// A placed picture: the bytes of the picture file as placed and its local
// size in points. The bytes are implicitly shared between copies.

#include <QByteArray>

namespace kestrova {

struct ImageSpec {
    QByteArray data;
    double width = 0;
    double height = 0;

    // Sizes first, then byte counts, then buffer identity, and only then the
    // bytes themselves.
    friend bool operator==(const ImageSpec& l, const ImageSpec& r);
};

} // namespace kestrova
