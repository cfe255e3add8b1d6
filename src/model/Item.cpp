/*
 * Builds and compares the variant payloads behind a Kind. Each factory moves its argument into a
 * new const block held by a shared pointer, and the as functions hand out pointers into that
 * block, valid only while some Kind keeps it alive. Comparing two groups compares their children
 * item by item, going down until a shared block or a difference ends the descent.
 */
#include "model/Item.h"

#include "platform/Strings.h"

#include <variant>

namespace kestrova {

struct Kind::Payload {
    // The alternatives must stay in the order of Kind::Case, because kindCase casts the variant
    // index to it: index 2 is the subpath list and Case::path.
    std::variant<Kind::Rect, Kind::Ellipse, QList<SubPath>, TextSpec, ImageSpec, QList<Item>> value;
};

namespace {
const std::shared_ptr<const Kind::Payload>& emptyRectPayload() {
    // One block serves every default Kind, so they cost no allocation after the first and compare
    // equal by pointer.
    static const auto p = std::make_shared<const Kind::Payload>(Kind::Payload{Kind::Rect{}});
    return p;
}
} // namespace

Kind::Kind() : payload_(emptyRectPayload()) {}

Kind Kind::rect(double w, double h, double radius) {
    return Kind(std::make_shared<const Payload>(Payload{Rect{w, h, radius}}));
}

Kind Kind::ellipse(double w, double h) {
    return Kind(std::make_shared<const Payload>(Payload{Ellipse{w, h}}));
}

Kind Kind::path(QList<SubPath> subpaths) {
    return Kind(std::make_shared<const Payload>(Payload{std::move(subpaths)}));
}

Kind Kind::text(TextSpec textSpec) {
    return Kind(std::make_shared<const Payload>(Payload{std::move(textSpec)}));
}

Kind Kind::image(ImageSpec imageSpec) {
    return Kind(std::make_shared<const Payload>(Payload{std::move(imageSpec)}));
}

Kind Kind::group(QList<Item> children) {
    return Kind(std::make_shared<const Payload>(Payload{std::move(children)}));
}

Kind::Case Kind::kindCase() const {
    return Case(payload_->value.index());
}

const Kind::Rect* Kind::asRect() const {
    return std::get_if<Rect>(&payload_->value);
}
const Kind::Ellipse* Kind::asEllipse() const {
    return std::get_if<Ellipse>(&payload_->value);
}
const QList<SubPath>* Kind::asPath() const {
    return std::get_if<QList<SubPath>>(&payload_->value);
}
const TextSpec* Kind::asText() const {
    return std::get_if<TextSpec>(&payload_->value);
}
const ImageSpec* Kind::asImage() const {
    return std::get_if<ImageSpec>(&payload_->value);
}
const QList<Item>* Kind::asGroup() const {
    return std::get_if<QList<Item>>(&payload_->value);
}

bool operator==(const Kind& l, const Kind& r) {
    // A shared block equals itself even if it holds a NaN, which the comparison by value would
    // call unequal.
    if (l.payload_ == r.payload_) return true;
    return l.payload_->value == r.payload_->value;
}

bool operator==(const Item& l, const Item& r) {
    return l.id == r.id && canonicallyEqual(l.name, r.name) && l.kind == r.kind &&
           l.transform == r.transform && l.fill == r.fill && l.stroke == r.stroke &&
           l.strokeWidth == r.strokeWidth && l.evenOdd == r.evenOdd && l.opacity == r.opacity &&
           l.cornerRadius == r.cornerRadius && l.hidden == r.hidden && l.locked == r.locked;
}

} // namespace kestrova
