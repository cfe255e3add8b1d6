// The writing half of DocumentFormat (the reading half is DocumentReader.cpp).
#include "model/DocumentFormat.h"

#include "model/JsonWriter.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kestrova {

namespace {

// Every object writes its keys in ascending byte order by hand.

void encode(JsonWriter& w, const Item& item);

void encode(JsonWriter& w, Point p) {
    w.beginArray();
    w.value(p.x);
    w.value(p.y);
    w.endArray();
}

void encode(JsonWriter& w, Size s) {
    w.beginArray();
    w.value(s.width);
    w.value(s.height);
    w.endArray();
}

void encode(JsonWriter& w, const Rect& r) {
    w.beginArray();
    encode(w, r.origin);
    encode(w, r.size);
    w.endArray();
}

void encode(JsonWriter& w, const AffineTransform& t) {
    w.beginArray();
    for (double v : {t.a, t.b, t.c, t.d, t.tx, t.ty})
        w.value(v);
    w.endArray();
}

void encode(JsonWriter& w, const RGBA& c) {
    w.beginObject();
    w.key("a");
    w.value(c.a);
    w.key("b");
    w.value(c.b);
    w.key("g");
    w.value(c.g);
    w.key("r");
    w.value(c.r);
    w.endObject();
}

void encode(JsonWriter& w, Unit u) {
    w.value(unitRawValue(u));
}

void encode(JsonWriter& w, TextAlign a) {
    w.value(std::int64_t(a));
}

void encode(JsonWriter& w, const PathNode& n) {
    w.beginObject();
    w.key("i");
    encode(w, n.i);
    w.key("o");
    encode(w, n.o);
    w.key("p");
    encode(w, n.p);
    w.endObject();
}

void encode(JsonWriter& w, const SubPath& s) {
    w.beginObject();
    w.key("closed");
    w.value(s.closed);
    w.key("nodes");
    w.beginArray();
    for (const PathNode& n : s.nodes)
        encode(w, n);
    w.endArray();
    w.endObject();
}

void encode(JsonWriter& w, const TextSpec& t) {
    w.beginObject();
    w.key("align");
    encode(w, t.align);
    w.key("family");
    w.value(t.family);
    if (t.kerning) {
        w.key("kerning");
        // Keys in byte order of their decimal text, like every other key.
        std::vector<std::pair<std::string, double>> entries;
        entries.reserve(t.kerning->size());
        for (const auto& [gap, kern] : *t.kerning)
            entries.emplace_back(std::to_string(gap), kern);
        std::sort(entries.begin(), entries.end(),
                  [](const auto& l, const auto& r) { return l.first < r.first; });
        w.beginObject();
        for (const auto& [k, v] : entries) {
            w.key(k);
            w.value(v);
        }
        w.endObject();
    }
    w.key("lineHeight");
    w.value(t.lineHeight);
    w.key("size");
    w.value(t.size);
    w.key("string");
    w.value(t.string);
    w.key("tracking");
    w.value(t.tracking);
    w.key("variant");
    w.value(t.variant);
    w.endObject();
}

void encode(JsonWriter& w, const ImageSpec& s) {
    w.beginObject();
    w.key("data");
    w.valueBase64(s.data);
    w.key("height");
    w.value(s.height);
    w.key("width");
    w.value(s.width);
    w.endObject();
}

void encode(JsonWriter& w, const Kind& k) {
    w.beginObject();
    switch (k.kindCase()) {
    case Kind::Case::rect: {
        const Kind::Rect& r = *k.asRect();
        w.key("rect");
        w.beginObject();
        w.key("h");
        w.value(r.h);
        w.key("radius");
        w.value(r.radius);
        w.key("w");
        w.value(r.w);
        w.endObject();
        break;
    }
    case Kind::Case::ellipse: {
        const Kind::Ellipse& e = *k.asEllipse();
        w.key("ellipse");
        w.beginObject();
        w.key("h");
        w.value(e.h);
        w.key("w");
        w.value(e.w);
        w.endObject();
        break;
    }
    case Kind::Case::path:
        w.key("path");
        w.beginObject();
        w.key("_0");
        w.beginArray();
        for (const SubPath& s : *k.asPath())
            encode(w, s);
        w.endArray();
        w.endObject();
        break;
    case Kind::Case::text:
        w.key("text");
        w.beginObject();
        w.key("_0");
        encode(w, *k.asText());
        w.endObject();
        break;
    case Kind::Case::image:
        w.key("image");
        w.beginObject();
        w.key("_0");
        encode(w, *k.asImage());
        w.endObject();
        break;
    case Kind::Case::group:
        w.key("group");
        w.beginObject();
        w.key("_0");
        w.beginArray();
        for (const Item& child : *k.asGroup())
            encode(w, child);
        w.endArray();
        w.endObject();
        break;
    }
    w.endObject();
}

void encode(JsonWriter& w, const Item& item) {
    w.beginObject();
    if (item.cornerRadius) {
        w.key("cornerRadius");
        w.value(*item.cornerRadius);
    }
    w.key("evenOdd");
    w.value(item.evenOdd);
    if (item.fill) {
        w.key("fill");
        encode(w, *item.fill);
    }
    w.key("hidden");
    w.value(item.hidden);
    w.key("id");
    w.value(item.id.toString());
    w.key("kind");
    encode(w, item.kind);
    w.key("locked");
    w.value(item.locked);
    w.key("name");
    w.value(item.name);
    w.key("opacity");
    w.value(item.opacity);
    if (item.stroke) {
        w.key("stroke");
        encode(w, *item.stroke);
    }
    w.key("strokeWidth");
    w.value(item.strokeWidth);
    w.key("transform");
    encode(w, item.transform);
    w.endObject();
}

void encode(JsonWriter& w, const Board& b) {
    w.beginObject();
    w.key("color");
    encode(w, b.color);
    w.key("id");
    w.value(b.id.toString());
    w.key("name");
    w.value(b.name);
    w.key("rect");
    encode(w, b.rect);
    w.endObject();
}

void encode(JsonWriter& w, const Drawing& d) {
    w.beginObject();
    w.key("boards");
    w.beginArray();
    for (const Board& b : d.boards)
        encode(w, b);
    w.endArray();
    if (d.canvasColor) {
        w.key("canvasColor");
        encode(w, *d.canvasColor);
    }
    w.key("gridSize");
    w.value(d.gridSize);
    w.key("items");
    w.beginArray();
    for (const Item& item : d.items)
        encode(w, item);
    w.endArray();
    w.key("showGrid");
    w.value(d.showGrid);
    w.key("smartGuides");
    w.value(d.smartGuides);
    w.key("snapToGrid");
    w.value(d.snapToGrid);
    w.key("unit");
    encode(w, d.unit);
    w.key("version");
    w.value(std::int64_t(2));
    w.endObject();
}

template <class T> QByteArray writeValue(const T& value, qsizetype reserve = 0) {
    JsonWriter w(reserve);
    encode(w, value);
    return w.take();
}

} // namespace

namespace DocumentFormat {

QByteArray writeDrawing(const Drawing& drawing) {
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
