/*
 * Checks Greymap::read() and Greymap::view() against PGM files built in memory. A helper writes a
 * file from known numbers; read() must then give the same greys as Qt's own reader, and view()
 * must point into the file's own bytes when those are already 8-bit greys. Malformed files must
 * give no picture, and read() must give a reason. The tests share no state, so their order does
 * not matter.
 */
#include "pathops/Greymap.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <string>
#include <vector>

using namespace kestrova;

namespace {

// A greymap file of the given size and values: binary or text, with a
// comment after the magic number and between the numbers when asked.
std::string greymap(bool binary, int w, int h, int maxval, const std::vector<int>& values,
                    bool comments) {
    std::string s = binary ? "P5" : "P2";
    s += comments ? "\n# made by a test\n" : "\n";
    s += std::to_string(w) + (comments ? " # width\n" : " ") + std::to_string(h) + "\n";
    // Comments go only before the maximum value: the newline after that number is the single
    // whitespace byte that ends the header, and binary values start right behind it.
    s += std::to_string(maxval) + "\n";
    for (int v : values) {
        if (!binary) {
            s += std::to_string(v) + ' ';
        } else if (maxval > 255) {
            // Above a maximum of 255 each value takes two bytes, high byte first: 1000 is 0x03E8
            // and is written as 03 E8.
            s += static_cast<char>(v >> 8);
            s += static_cast<char>(v & 0xff);
        } else {
            s += static_cast<char>(v);
        }
    }
    return s;
}

} // namespace

TEST(Greymap, ReadsTheSameGreyValuesAsQtsReader) {
    struct Case {
        bool binary;
        int w, h, maxval;
        bool comments;
    };
    const Case cases[] = {
        {true, 5, 3, 255, false},   {false, 5, 3, 255, false}, {true, 7, 2, 255, true},
        {false, 3, 4, 255, true},   {true, 9, 3, 100, false},  {false, 6, 2, 15, false},
        {true, 5, 5, 65535, false}, {true, 3, 3, 1000, true},  {false, 4, 3, 65535, false},
        {false, 7, 1, 300, true},
    };
    for (const Case& c : cases) {
        // 7919 shares no factor with any maxval + 1 used here, so the generated greys do not
        // repeat within a picture and a misplaced pixel shows. For maxval 255 they run 0, 239,
        // 222, 205.
        std::vector<int> values;
        for (int i = 0; i < c.w * c.h; ++i)
            values.push_back(static_cast<int>((i * 7919LL) % (c.maxval + 1)));
        values[0] = 0;
        // Set by hand so that the top of the scale is compared too. This needs at least two
        // pixels; the smallest picture here, 7 by 1, has seven.
        values[1] = c.maxval;
        const std::string file = greymap(c.binary, c.w, c.h, c.maxval, values, c.comments);
        const std::string what = (c.binary ? "P5 " : "P2 ") + std::to_string(c.w) + "x" +
                                 std::to_string(c.h) + " maxval " + std::to_string(c.maxval);

        // Format_Grayscale8 gives one byte per pixel whatever format the reader chose, so
        // constScanLine(y)[x] below is pixel x. A failed read stays null through the conversion
        // and is caught by the assertion.
        const QImage qt = QImage::fromData(QByteArray::fromStdString(file), "PGM")
                              .convertToFormat(QImage::Format_Grayscale8);
        ASSERT_FALSE(qt.isNull()) << what;
        const Greymap::Result ours = Greymap::read(file);
        ASSERT_TRUE(ours.picture) << what << ": " << ours.error;
        ASSERT_EQ(ours.picture->w, qt.width()) << what;
        ASSERT_EQ(ours.picture->h, qt.height()) << what;
        // Rows in values follow each other without gaps, while QImage pads its rows to a multiple
        // of four bytes: at width 5, row 1 starts at index 5 in one and at byte 8 in the other.
        for (int y = 0; y < qt.height(); ++y)
            for (int x = 0; x < qt.width(); ++x)
                EXPECT_EQ(ours.picture->values[std::size_t(y) * qt.width() + x],
                          qt.constScanLine(y)[x])
                    << what << " at " << x << "," << y;
    }
}

TEST(Greymap, RefusesBadFilesWithAReason) {
    // A string made from a literal ends at its first zero byte, so the sample bytes in these files
    // are all non-zero.
    const std::string cases[] = {
        "",
        "P6\n2 2\n255\n",               // a colour map
        "P5\n0 3\n255\n",               // no pixels
        "P5\n3\n",                      // no height
        "P5\n2 2\n",                    // no maximum value
        "P5\n2 2\n0\n\x01\x01\x01\x01", // maximum value 0
        "P5\n2 2\n70000\n",             // maximum value too large
        "P5\n40000 2\n255\n",           // a side too long
        "P5\n20000 20000\n255\n",       // too many pixels
        "P5\n3 2\n255\nabcde",          // one value short
        "P5\n2 1\n255",                 // nothing after the header
        "P5\n2 1\n65535\n\x01\x02\x03", // 16-bit values cut short
        "P5\n2 1\n100\n\x05\xc8",       // a value above the maximum
        "P2\n2 2\n255\n1 2 3",          // one value short
        "P2\n2 1\n255\n1 x",            // not a number
        "P2\n2 1\n255\n1 256",          // a value above the maximum
    };
    for (const std::string& file : cases) {
        const Greymap::Result r = Greymap::read(file);
        EXPECT_FALSE(r.picture) << file;
        EXPECT_FALSE(r.error.empty()) << file;
    }
}

TEST(Greymap, ViewsBinaryByteValuesWhereTheyLie) {
    struct Case {
        bool binary;
        int w, h, maxval;
        bool comments;
        bool inPlace;
    };
    // Only P5 with a maximum of 255 stores ready greys. Text has to be parsed, 16-bit values take
    // two bytes each, and with a maximum of 100 a byte is not yet a grey on the 0 to 255 scale.
    const Case cases[] = {
        {true, 5, 3, 255, false, true},    {true, 7, 2, 255, true, true},
        {true, 1, 1, 255, false, true},    {false, 5, 3, 255, false, false},
        {true, 9, 3, 100, false, false},   {true, 5, 5, 65535, false, false},
        {false, 4, 3, 65535, true, false},
    };
    for (const Case& c : cases) {
        std::vector<int> values;
        for (int i = 0; i < c.w * c.h; ++i)
            values.push_back(static_cast<int>((i * 7919LL) % (c.maxval + 1)));
        const std::string file = greymap(c.binary, c.w, c.h, c.maxval, values, c.comments);
        const std::string what = (c.binary ? "P5 " : "P2 ") + std::to_string(c.w) + "x" +
                                 std::to_string(c.h) + " maxval " + std::to_string(c.maxval);
        // The view points into file, so file has to outlive it.
        const auto view = Greymap::view(file);
        ASSERT_EQ(view.has_value(), c.inPlace) << what;
        if (!view) continue;
        EXPECT_EQ(view->w, c.w) << what;
        EXPECT_EQ(view->h, c.h) << what;
        // The file's last w × h bytes, as read() gives them.
        EXPECT_EQ(reinterpret_cast<const char*>(view->values),
                  file.data() + file.size() - std::size_t(c.w * c.h))
            << what;
        const Greymap::Result read = Greymap::read(file);
        ASSERT_TRUE(read.picture) << what;
        EXPECT_TRUE(
            std::equal(read.picture->values.begin(), read.picture->values.end(), view->values))
            << what;
    }
    // Files read() refuses are not viewed either, even when their header
    // says 8-bit binary.
    for (const std::string file :
         {"P5\n3 2\n255\nabcde", "P5\n2 1\n255", "P5\n2 1\n255x\x01\x02", "P5\n0 3\n255\n",
          "P5\n20000 20000\n255\n", "P6\n1 1\n255\n\x01\x02\x03"}) {
        // In the third file an x stands where the whitespace ending the header belongs, so it is
        // refused although two bytes follow for its two pixels.
        EXPECT_FALSE(Greymap::view(file)) << file;
        EXPECT_FALSE(Greymap::read(file).picture) << file;
    }
}
