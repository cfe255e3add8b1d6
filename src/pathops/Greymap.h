#pragma once
// Reading grey pictures in the portable greymap format (PGM): "P5" binary or
// "P2" text, 8 or 16 bits per value, '#' comments between the header's
// numbers. Plain C++ without Qt's image classes, so that a program tracing
// such files needs nothing of Qt's picture support.

#include "platform/LargeMemory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::Greymap {

// Largest accepted side and pixel count: the picture decoder's limits.
inline constexpr int maxSide = 32768;
inline constexpr long long maxPixels = 30'000'000;

struct Picture {
    int w = 0;
    int h = 0;
    // w × h, row by row from the top; 0 black, 255 white. In large pages
    // when they fill one.
    std::vector<std::uint8_t, LargeMemory::Allocator<std::uint8_t>> values;
};

struct Result {
    std::optional<Picture> picture; // set when the data was read
    std::string error;              // why not, otherwise
};

// A picture's values where they lie in the data it was read from.
struct View {
    int w = 0;
    int h = 0;
    const std::uint8_t* values = nullptr; // w × h, row by row from the top
};

// The picture of data whose values are its grey levels as they stand
// (binary, 8 bits, maximum value 255), read in place: its values are the
// data's own bytes, valid as long as the data. Nothing for any other data;
// read() decodes what it can of that and says why it cannot.
std::optional<View> view(std::string_view data);

// Whether the data starts as a greymap does ("P2" or "P5" and a space).
bool looksLikeGreymap(std::string_view data);

// The picture of the data, its values scaled from 0 … maxval to 0 … 255
// and rounded down, as Qt's reader does. Refused with a reason: another
// format, a malformed or truncated file, a value above maxval, or a picture
// beyond the limits above.
Result read(std::string_view data);

} // namespace kestrova::Greymap
