#pragma once
// The members of every object in the document text, declared once: each
// type lists its keys with the member they hold, whether the key must be
// there, and the codec of its value. The writer (DocumentFormat.cpp) and the
// reader (DocumentReader.cpp) both walk these lists; each supplies the
// coding of the codec tags named here.
//
// Keys are listed in the type's own order, which is the order in which the
// reader settles them (the first missing or failed key is the one reported)
// and, where the value is built whole, the order of its members. The writer
// writes keys in ascending byte order, sorted from the same list.

#include "model/Drawing.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace kestrova::schema {

// Codecs: tags whose coding each half of the format supplies.
namespace codec {
struct Number {};
struct Boolean {};
struct Text {};
struct Id {};
struct Base64 {};
struct Point {};
struct Size {};
struct Rect {};
struct Transform {};
struct Unit {};
struct Align {};
struct Kerning {};
struct Kind {};
template <class T> struct Object {};
template <class C> struct List {};
} // namespace codec

// How a member is settled when its key is missing (or holds null).
enum class Rule : std::uint8_t {
    required,  // "No value for the key", "The key … holds null"
    optional,  // a std::optional member: empty, and not written when empty
    defaulted, // the member keeps the value of a default-made owner
};

template <class T> struct Unwrap { using type = T; };
template <class T> struct Unwrap<std::optional<T>> { using type = T; };

// A key held by a member of Owner.
template <class Owner, class M, class C, Rule R> struct Member {
    using owner = Owner;
    using value_type = typename Unwrap<M>::type;
    using codec_type = C;
    static constexpr Rule rule = R;
    static constexpr bool reads = true;
    static constexpr bool writes = true;
    std::string_view key;
    M Owner::*member;
};

// A key only read, from older files: its value is handed to apply, and only
// when the key named by insteadOf gave no value.
template <class Owner, class T, class C> struct Legacy {
    using owner = Owner;
    using value_type = T;
    using codec_type = C;
    static constexpr bool reads = true;
    static constexpr bool writes = false;
    std::string_view key;
    std::string_view insteadOf;
    void (*apply)(Owner&, T);
};

// A key only written, always with the same integer; reading drops it.
struct Constant {
    using value_type = std::int64_t;
    static constexpr bool reads = false;
    static constexpr bool writes = true;
    std::string_view key;
    std::int64_t value;
};

template <class C, class Owner, class M>
constexpr auto required(std::string_view key, M Owner::*m) {
    return Member<Owner, M, C, Rule::required>{key, m};
}
template <class C, class Owner, class M>
constexpr auto optional(std::string_view key, M Owner::*m) {
    static_assert(!std::is_same_v<typename Unwrap<M>::type, M>,
                  "an optional key is held by a std::optional member");
    return Member<Owner, M, C, Rule::optional>{key, m};
}
template <class C, class Owner, class M>
constexpr auto defaulted(std::string_view key, M Owner::*m) {
    return Member<Owner, M, C, Rule::defaulted>{key, m};
}

// The member list of each type that is coded as an object of keys.
template <class T> inline constexpr auto fields = nullptr;

template <>
inline constexpr auto fields<RGBA> = std::tuple{
    required<codec::Number>("r", &RGBA::r),
    required<codec::Number>("g", &RGBA::g),
    required<codec::Number>("b", &RGBA::b),
    required<codec::Number>("a", &RGBA::a),
};

template <>
inline constexpr auto fields<PathNode> = std::tuple{
    required<codec::Point>("p", &PathNode::p),
    required<codec::Point>("i", &PathNode::i),
    required<codec::Point>("o", &PathNode::o),
};

template <>
inline constexpr auto fields<SubPath> = std::tuple{
    required<codec::List<codec::Object<PathNode>>>("nodes", &SubPath::nodes),
    required<codec::Boolean>("closed", &SubPath::closed),
};

template <>
inline constexpr auto fields<TextSpec> = std::tuple{
    required<codec::Text>("string", &TextSpec::string),
    required<codec::Text>("family", &TextSpec::family),
    required<codec::Text>("variant", &TextSpec::variant),
    required<codec::Number>("size", &TextSpec::size),
    required<codec::Number>("tracking", &TextSpec::tracking),
    required<codec::Number>("lineHeight", &TextSpec::lineHeight),
    required<codec::Align>("align", &TextSpec::align),
    optional<codec::Kerning>("kerning", &TextSpec::kerning),
};

template <>
inline constexpr auto fields<ImageSpec> = std::tuple{
    required<codec::Base64>("data", &ImageSpec::data),
    required<codec::Number>("width", &ImageSpec::width),
    required<codec::Number>("height", &ImageSpec::height),
};

template <>
inline constexpr auto fields<Kind::Rect> = std::tuple{
    required<codec::Number>("w", &Kind::Rect::w),
    required<codec::Number>("h", &Kind::Rect::h),
    required<codec::Number>("radius", &Kind::Rect::radius),
};

template <>
inline constexpr auto fields<Kind::Ellipse> = std::tuple{
    required<codec::Number>("w", &Kind::Ellipse::w),
    required<codec::Number>("h", &Kind::Ellipse::h),
};

// The payload of the kinds that hold one value: an object whose only key
// is "_0".
template <class T> struct Payload { T value; };

template <>
inline constexpr auto fields<Payload<QList<SubPath>>> = std::tuple{
    required<codec::List<codec::Object<SubPath>>>("_0", &Payload<QList<SubPath>>::value),
};
template <>
inline constexpr auto fields<Payload<TextSpec>> = std::tuple{
    required<codec::Object<TextSpec>>("_0", &Payload<TextSpec>::value),
};
template <>
inline constexpr auto fields<Payload<ImageSpec>> = std::tuple{
    required<codec::Object<ImageSpec>>("_0", &Payload<ImageSpec>::value),
};
template <>
inline constexpr auto fields<Payload<QList<Item>>> = std::tuple{
    required<codec::List<codec::Object<Item>>>("_0", &Payload<QList<Item>>::value),
};

template <>
inline constexpr auto fields<Item> = std::tuple{
    required<codec::Id>("id", &Item::id),
    required<codec::Text>("name", &Item::name),
    required<codec::Kind>("kind", &Item::kind),
    required<codec::Transform>("transform", &Item::transform),
    optional<codec::Object<RGBA>>("fill", &Item::fill),
    optional<codec::Object<RGBA>>("stroke", &Item::stroke),
    required<codec::Number>("strokeWidth", &Item::strokeWidth),
    required<codec::Boolean>("evenOdd", &Item::evenOdd),
    required<codec::Number>("opacity", &Item::opacity),
    optional<codec::Number>("cornerRadius", &Item::cornerRadius),
    required<codec::Boolean>("hidden", &Item::hidden),
    required<codec::Boolean>("locked", &Item::locked),
};

template <>
inline constexpr auto fields<Board> = std::tuple{
    required<codec::Id>("id", &Board::id),
    required<codec::Text>("name", &Board::name),
    required<codec::Rect>("rect", &Board::rect),
    required<codec::Object<RGBA>>("color", &Board::color),
};

// Files of the first version held one mat, "sheet": [width, height].
void boardsFromSheet(Drawing& drawing, Size sheet);

// Every key may be missing: the reader starts from the default drawing.
template <>
inline constexpr auto fields<Drawing> = std::tuple{
    defaulted<codec::List<codec::Object<Item>>>("items", &Drawing::items),
    defaulted<codec::Unit>("unit", &Drawing::unit),
    defaulted<codec::List<codec::Object<Board>>>("boards", &Drawing::boards),
    Legacy<Drawing, Size, codec::Size>{"sheet", "boards", &boardsFromSheet},
    optional<codec::Object<RGBA>>("canvasColor", &Drawing::canvasColor),
    defaulted<codec::Number>("gridSize", &Drawing::gridSize),
    defaulted<codec::Boolean>("showGrid", &Drawing::showGrid),
    defaulted<codec::Boolean>("snapToGrid", &Drawing::snapToGrid),
    defaulted<codec::Boolean>("smartGuides", &Drawing::smartGuides),
    Constant{"version", 2},
};

// The codec of a value of T read or written on its own.
template <class T> struct Whole { using type = codec::Object<T>; };
template <> struct Whole<Kind> { using type = codec::Kind; };
template <> struct Whole<TextAlign> { using type = codec::Align; };
template <> struct Whole<Unit> { using type = codec::Unit; };
template <class T> using WholeCodec = typename Whole<T>::type;

// The value is built whole from its settled members, in the order listed,
// unless a member keeps a default or a key is not held by a member.
template <class F> inline constexpr bool settlesWhole = false;
template <class Owner, class M, class C, Rule R>
inline constexpr bool settlesWhole<Member<Owner, M, C, R>> = R != Rule::defaulted;

template <class T> constexpr bool builtWhole() {
    return std::apply(
        [](const auto&... f) { return (settlesWhole<std::remove_cvref_t<decltype(f)>> && ...); },
        fields<T>);
}

// The type of T's member list.
template <class T> using Fields = std::remove_cvref_t<decltype(fields<T>)>;

// The indices of T's keys in ascending byte order, the order of writing.
template <class T> constexpr auto writeOrder() {
    constexpr std::size_t n = std::tuple_size_v<std::remove_cvref_t<decltype(fields<T>)>>;
    const std::array<std::string_view, n> keys = std::apply(
        [](const auto&... f) { return std::array<std::string_view, n>{f.key...}; }, fields<T>);
    std::array<std::size_t, n> order{};
    for (std::size_t k = 0; k < n; ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(),
              [&](std::size_t l, std::size_t r) { return keys[l] < keys[r]; });
    return order;
}

} // namespace kestrova::schema
