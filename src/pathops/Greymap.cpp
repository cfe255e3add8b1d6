#include "pathops/Greymap.h"

#include <cctype>
#include <cstring>
#include <limits>
#include <variant>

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

namespace {

// A greymap's header, and where its values start.
struct Header {
    bool binary = false;
    long long w = 0, h = 0, maxval = 0;
    std::size_t count = 0;    // values
    std::size_t valuesAt = 0; // the white space before the values
    std::size_t bytes = 1;    // per binary value
};

// The data's header, once the room for its values has been checked; or why
// the data is not a picture.
std::variant<Header, std::string> header(std::string_view data) {
    if (!looksLikeGreymap(data)) return "not a greymap (no P2 or P5 header)";
    Header r;
    r.binary = data[1] == '5';
    Scanner scan(data.substr(2));
    const auto w = scan.number(maxSide);
    const auto h = scan.number(maxSide);
    if (!w || !h) return "no picture size, or a side above 32768";
    if (*w == 0 || *h == 0) return "a picture without pixels";
    if (*w * *h > maxPixels) return "too many pixels";
    const auto maxval = scan.number(65535);
    if (!maxval || *maxval == 0) return "no maximum value between 1 and 65535";
    r.w = *w;
    r.h = *h;
    r.maxval = *maxval;

    // The values' room is checked before memory is taken for them: a short
    // file that claims a large picture is refused without it.
    r.count = static_cast<std::size_t>(*w * *h);
    r.valuesAt = 2 + scan.at();
    r.bytes = *maxval > 255 ? 2 : 1;
    if (r.binary ? r.valuesAt >= data.size() || !space(data[r.valuesAt]) ||
                       (data.size() - r.valuesAt - 1) / r.bytes < r.count
                 : (data.size() - r.valuesAt + 1) / 2 < r.count)
        return r.binary ? "the pixel values end early"
                        : "the pixel values end early or are not numbers";
    return r;
}

} // namespace

std::optional<View> view(std::string_view data) {
    const auto parsed = header(data);
    const Header* r = std::get_if<Header>(&parsed);
    if (!r || !r->binary || r->maxval != 255) return std::nullopt;
    // One white-space character ends the header; the values follow.
    return View{static_cast<int>(r->w), static_cast<int>(r->h),
                reinterpret_cast<const std::uint8_t*>(data.data() + r->valuesAt + 1)};
}

Result read(std::string_view data) {
    const auto parsed = header(data);
    if (const auto* why = std::get_if<std::string>(&parsed)) return failed(*why);
    const Header& r = std::get<Header>(parsed);
    const long long maxval = r.maxval;
    const std::size_t count = r.count;

    Picture picture;
    picture.w = static_cast<int>(r.w);
    picture.h = static_cast<int>(r.h);
    if (r.binary && maxval == 255) {
        // The values are grey levels already: copied as they are, in one
        // block (the list's allocator would otherwise copy value by value).
        picture.values.resize(count);
        std::memcpy(picture.values.data(), data.data() + r.valuesAt + 1, count);
        return {std::move(picture), {}};
    }
    picture.values.resize(count);
    // Every value's grey level, rounded down, worked out once.
    std::vector<std::uint8_t> level(static_cast<std::size_t>(maxval) + 1);
    for (long long v = 0; v <= maxval; ++v)
        level[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v * 255 / maxval);
    const auto scaled = [&](long long v) { return level[static_cast<std::size_t>(v)]; };
    if (r.binary) {
        // One white-space character ends the header; the values follow.
        const std::size_t start = r.valuesAt + 1;
        const auto* in = reinterpret_cast<const unsigned char*>(data.data() + start);
        std::uint8_t* out = picture.values.data();
        if (r.bytes == 1) {
            if (maxval < 255)
                for (std::size_t i = 0; i < count; ++i)
                    if (in[i] > maxval) return failed("a pixel value above the maximum value");
            for (std::size_t i = 0; i < count; ++i)
                out[i] = scaled(in[i]);
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                const long long v = in[2 * i] << 8 | in[2 * i + 1];
                if (v > maxval) return failed("a pixel value above the maximum value");
                out[i] = scaled(v);
            }
        }
    } else {
        Scanner values(data.substr(r.valuesAt));
        for (std::size_t i = 0; i < count; ++i) {
            const auto v = values.number(std::numeric_limits<int>::max());
            if (!v) return failed("the pixel values end early or are not numbers");
            if (*v > maxval) return failed("a pixel value above the maximum value");
            picture.values[i] = scaled(*v);
        }
    }
    return {std::move(picture), {}};
}

} // namespace kestrova::Greymap
