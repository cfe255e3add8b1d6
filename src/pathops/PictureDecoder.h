#pragma once
// Decoding placed picture bytes with bounded memory. The picture's size is
// read from its header before any pixel is decoded, so a small file that
// claims a huge picture (a decompression bomb) is refused without
// allocating for it.

#include <QByteArray>
#include <QImage>

namespace kestrova::PictureDecoder {

// Largest accepted side and pixel count of a decoded picture. At four bytes
// per pixel the pixel limit stays below Qt's own allocation limit.
inline constexpr int maxSide = 32768;
inline constexpr long long maxPixels = 30'000'000;

// The first image of the data, turned and mirrored as its EXIF orientation
// says (so a portrait photo comes out upright), or a null image when the
// data is empty, corrupt, of an unknown format or beyond the limits above.
// Safe on any thread.
QImage decode(const QByteArray& data);

} // namespace kestrova::PictureDecoder
