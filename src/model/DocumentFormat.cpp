// The writing half of DocumentFormat (the reading half is DocumentReader.cpp).
#include "model/DocumentFormat.h"

#include "model/DocumentSchema.h"
#include "model/JsonWriter.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kestrova {

namespace {

// The coding of each codec tag of the schema; objects of keys write their
// members in ascending byte order of the keys.

using namespace schema;

// Declared ahead because the coding recurses: encodeObject passes each member to put with its
// codec tag, put for an object tag comes back here, and a group's kind holds items that are
// objects again.
template <class T> void encodeObject(JsonWriter& w, const T& value);

// Numbers, booleans and texts are JSON values of their own.
template <class C, class V>
requires std::is_same_v<C, codec::Number> || std::is_same_v<C, codec::Boolean> ||
    std::is_same_v<C, codec::Text>
void put(JsonWriter& w, C, const V& v) {
    w.value(v);
}

void put(JsonWriter& w, codec::Id, const Uuid& id) {
    w.value(id.toString());
}

void put(JsonWriter& w, codec::Base64, const QByteArray& bytes) {
    w.valueBase64(bytes);
}

void put(JsonWriter& w, codec::Point, Point p) {
    w.beginArray();
    w.value(p.x);
    w.value(p.y);
    w.endArray();
}

void put(JsonWriter& w, codec::Size, Size s) {
    w.beginArray();
    w.value(s.width);
    w.value(s.height);
    w.endArray();
}

// Two nested pairs, not four numbers in a row: origin (10, 20) with size 30 by 40 becomes
// [[10,20],[30,40]]. The reader takes the pairs apart in this order.
void put(JsonWriter& w, codec::Rect, const Rect& r) {
    w.beginArray();
    put(w, codec::Point{}, r.origin);
    put(w, codec::Size{}, r.size);
    w.endArray();
}

// The reader fills the matrix by position alone, so changing this order would silently scramble
// the transforms of existing documents.
void put(JsonWriter& w, codec::Transform, const AffineTransform& t) {
    w.beginArray();
    for (double v : {t.a, t.b, t.c, t.d, t.tx, t.ty})
        w.value(v);
    w.endArray();
}

void put(JsonWriter& w, codec::Unit, Unit u) {
    w.value(unitRawValue(u));
}

// The enumerator's number goes into the file, and the reader accepts only 0, 1 and 2 for left,
// center and right. Renumbering the enum would change what saved text means.
void put(JsonWriter& w, codec::Align, TextAlign a) {
    w.value(std::int64_t(a));
}

void put(JsonWriter& w, codec::Kerning, const std::map<std::int64_t, double>& kerning) {
    // Keys in byte order of their decimal text, like every other key.
    std::vector<std::pair<std::string, double>> entries;
    entries.reserve(kerning.size());
    for (const auto& [gap, kern] : kerning)
        entries.emplace_back(std::to_string(gap), kern);
    // The map is ordered by number, which differs from text order: gaps -1, 2, 10 are written as
    // "-1", "10", "2". Map keys are unique, so no two texts tie.
    std::sort(entries.begin(), entries.end(),
              [](const auto& l, const auto& r) { return l.first < r.first; });
    w.beginObject();
    for (const auto& [k, v] : entries) {
        w.key(k);
        w.value(v);
    }
    w.endObject();
}

template <class T> void put(JsonWriter& w, codec::Object<T>, const T& value) {
    encodeObject(w, value);
}

template <class C, class T> void put(JsonWriter& w, codec::List<C>, const QList<T>& list) {
    w.beginArray();
    for (const T& element : list)
        put(w, C{}, element);
    w.endArray();
}

// The object of a kind that holds one value, written from the kind's own
// value.
template <class T> void putPayload(JsonWriter& w, const T& value) {
    // Only the key and codec are taken from the payload's field list; no Payload is built, so the
    // value needs no copy. The reader decodes through the same list, which keeps the key equal on
    // both sides.
    constexpr auto field = std::get<0>(fields<Payload<T>>);
    w.beginObject();
    w.key(field.key);
    put(w, typename decltype(field)::codec_type{}, value);
    w.endObject();
}

// A kind is an object with one key, its case, holding the case's payload.
void put(JsonWriter& w, codec::Kind, const Kind& k) {
    w.beginObject();
    // Each accessor is dereferenced only under its own case. The names must match the reader's
    // kindCases, and a rect or ellipse writes its members directly while the other kinds wrap one
    // value in a payload object.
    switch (k.kindCase()) {
    case Kind::Case::rect:
        w.key("rect");
        encodeObject(w, *k.asRect());
        break;
    case Kind::Case::ellipse:
        w.key("ellipse");
        encodeObject(w, *k.asEllipse());
        break;
    case Kind::Case::path:
        w.key("path");
        putPayload<QList<SubPath>>(w, *k.asPath());
        break;
    case Kind::Case::text:
        w.key("text");
        putPayload<TextSpec>(w, *k.asText());
        break;
    case Kind::Case::image:
        w.key("image");
        putPayload<ImageSpec>(w, *k.asImage());
        break;
    case Kind::Case::group:
        w.key("group");
        putPayload<QList<Item>>(w, *k.asGroup());
        break;
    }
    w.endObject();
}

// The I-th key of T's list with its member's value, if it is written.
template <class T, std::size_t I> void putMember(JsonWriter& w, const T& value) {
    static constexpr auto field = std::get<I>(fields<T>);
    using F = std::remove_cvref_t<decltype(field)>;
    if constexpr (std::is_same_v<F, Constant>) {
        w.key(field.key);
        w.value(field.value);
    } else if constexpr (F::writes) {
        // Fields that are only read, such as legacy keys, fail this condition and write nothing.
        const auto& member = value.*field.member;
        if constexpr (F::rule == Rule::optional) {
            // An empty optional leaves before the key is written, since a key without a value
            // would not be JSON. The reader turns the missing key back into an empty optional.
            if (!member) return;
            w.key(field.key);
            put(w, typename F::codec_type{}, *member);
        } else {
            // Written even when the member equals its default.
            w.key(field.key);
            put(w, typename F::codec_type{}, member);
        }
    }
}

template <class T> void encodeObject(JsonWriter& w, const T& value) {
    static constexpr auto order = writeOrder<T>();
    w.beginObject();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (putMember<T, order[I]>(w, value), ...);
    }
    (std::make_index_sequence<order.size()>());
    w.endObject();
}

template <class T> void encode(JsonWriter& w, const T& value) {
    put(w, WholeCodec<T>{}, value);
}

// The bytes are taken only after the whole value is encoded, so an exception on the way returns no
// partial text.
template <class T> QByteArray writeValue(const T& value, qsizetype reserve = 0) {
    JsonWriter w(reserve);
    encode(w, value);
    return w.take();
}

} // namespace

namespace DocumentFormat {

QByteArray writeDrawing(const Drawing& drawing) {
    // A starting size, not a limit: 10 items reserve 1024 + 2560 = 3584 bytes. A group counts as
    // one item whatever it holds.
    return writeValue(drawing, 1024 + drawing.items.size() * 256);
}

QByteArray writeItems(const QList<Item>& list) {
    JsonWriter w(list.size() * 256);
    w.beginArray();
    for (const Item& it : list)
        encode(w, it);
    w.endArray();
    return w.take();
}

// The header only declares the general template, so a further type needs a specialization both
// there and here, or its use fails to link.
template <> QByteArray write(const Item& v) {
    return writeValue(v);
}
template <> QByteArray write(const Kind& v) {
    return writeValue(v);
}
template <> QByteArray write(const Board& v) {
    return writeValue(v);
}
template <> QByteArray write(const TextSpec& v) {
    return writeValue(v);
}
template <> QByteArray write(const ImageSpec& v) {
    return writeValue(v);
}
template <> QByteArray write(const PathNode& v) {
    return writeValue(v);
}
template <> QByteArray write(const SubPath& v) {
    return writeValue(v);
}
template <> QByteArray write(const RGBA& v) {
    return writeValue(v);
}
template <> QByteArray write(const TextAlign& v) {
    return writeValue(v);
}
template <> QByteArray write(const Unit& v) {
    return writeValue(v);
}

} // namespace DocumentFormat
} // namespace kestrova
