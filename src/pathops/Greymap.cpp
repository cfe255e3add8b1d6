#include "pathops/Greymap.h"

#include <cctype>
#include <cstring>
#include <limits>

namespace kestrova::Greymap {

namespace {

bool space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads the data's numbers in order, skipping white space and comments.
class Scanner {
public:
    explicit Scanner(std::string_view data) : data_(data) {}

    // The next unsigned decimal number, or nothing when there is none or it
    // is above `limit`.
    std::optional<long long> number(long long limit) {
        skip();
        if (at_ >= data_.size() || !std::isdigit(static_cast<unsigned char>(data_[at_])))
            return std::nullopt;
        long long value = 0;
        while (at_ < data_.size() && std::isdigit(static_cast<unsigned char>(data_[at_]))) {
            value = value * 10 + (data_[at_] - '0');
            if (value > limit) return std::nullopt;
            ++at_;
        }
        return value;
    }

    std::size_t at() const { return at_; }

private:
    void skip() {
        while (at_ < data_.size()) {
            if (space(data_[at_])) {
                ++at_;
            } else if (data_[at_] == '#') {
                while (at_ < data_.size() && data_[at_] != '\n' && data_[at_] != '\r')
                    ++at_;
            } else {
                break;
            }
        }
    }

    std::string_view data_;
    std::size_t at_ = 0;
};

Result failed(std::string why) {
    return {std::nullopt, std::move(why)};
}

} // namespace

bool looksLikeGreymap(std::string_view data) {
    return data.size() >= 3 && data[0] == 'P' && (data[1] == '2' || data[1] == '5') &&
           space(data[2]);
}

Result read(std::string_view data) {
    if (!looksLikeGreymap(data)) return failed("not a greymap (no P2 or P5 header)");
    const bool binary = data[1] == '5';
    Scanner scan(data.substr(2));
    const auto w = scan.number(maxSide);
    const auto h = scan.number(maxSide);
    if (!w || !h) return failed("no picture size, or a side above 32768");
    if (*w == 0 || *h == 0) return failed("a picture without pixels");
    if (*w * *h > maxPixels) return failed("too many pixels");
    const auto maxval = scan.number(65535);
    if (!maxval || *maxval == 0) return failed("no maximum value between 1 and 65535");

    // The values' room is checked before memory is taken for them: a short
    // file that claims a large picture is refused without it.
    const auto count = static_cast<std::size_t>(*w * *h);
    const std::size_t valuesAt = 2 + scan.at();
    const std::size_t bytes = *maxval > 255 ? 2 : 1;
    if (binary ? valuesAt >= data.size() || !space(data[valuesAt]) ||
                     (data.size() - valuesAt - 1) / bytes < count
               : (data.size() - valuesAt + 1) / 2 < count)
        return failed(binary ? "the pixel values end early"
                             : "the pixel values end early or are not numbers");

    Picture picture;
    picture.w = static_cast<int>(*w);
    picture.h = static_cast<int>(*h);
    if (binary && *maxval == 255) {
        // The values are grey levels already: copied as they are, in one
        // block (the list's allocator would otherwise copy value by value).
        picture.values.resize(count);
        std::memcpy(picture.values.data(), data.data() + valuesAt + 1, count);
        return {std::move(picture), {}};
    }
    picture.values.resize(count);
    // Every value's grey level, rounded down, worked out once.
    std::vector<std::uint8_t> level(static_cast<std::size_t>(*maxval) + 1);
    for (long long v = 0; v <= *maxval; ++v)
        level[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v * 255 / *maxval);
    const auto scaled = [&](long long v) { return level[static_cast<std::size_t>(v)]; };
    if (binary) {
        // One white-space character ends the header; the values follow.
        const std::size_t start = valuesAt + 1;
        const auto* in = reinterpret_cast<const unsigned char*>(data.data() + start);
        std::uint8_t* out = picture.values.data();
        if (bytes == 1) {
            if (*maxval < 255)
                for (std::size_t i = 0; i < count; ++i)
                    if (in[i] > *maxval) return failed("a pixel value above the maximum value");
            for (std::size_t i = 0; i < count; ++i)
                out[i] = scaled(in[i]);
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                const long long v = in[2 * i] << 8 | in[2 * i + 1];
                if (v > *maxval) return failed("a pixel value above the maximum value");
                out[i] = scaled(v);
            }
        }
    } else {
        Scanner values(data.substr(valuesAt));
        for (std::size_t i = 0; i < count; ++i) {
            const auto v = values.number(std::numeric_limits<int>::max());
            if (!v) return failed("the pixel values end early or are not numbers");
            if (*v > *maxval) return failed("a pixel value above the maximum value");
            picture.values[i] = scaled(*v);
        }
    }
    return {std::move(picture), {}};
}

} // namespace kestrova::Greymap
