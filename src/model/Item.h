#pragma once
// Items of the drawing tree and their content.

#include "model/Color.h"
#include "model/ImageSpec.h"
#include "model/PathNode.h"
#include "model/TextSpec.h"

#include "platform/AffineTransform.h"
#include "platform/Uuid.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace kestrova {

struct Item;

// What an item is. Every case keeps its payload in a shared immutable
// block: copying a Kind shares it, and equal blocks compare at once.
class Kind {
public:
    enum class Case { rect, ellipse, path, text, image, group };

    struct Rect {
        double w = 0, h = 0, radius = 0;
        friend bool operator==(const Rect&, const Rect&) = default;
    };
    struct Ellipse {
        double w = 0, h = 0;
        friend bool operator==(const Ellipse&, const Ellipse&) = default;
    };

    // An empty rectangle.
    Kind();

    static Kind rect(double w, double h, double radius = 0);
    static Kind ellipse(double w, double h);
    static Kind path(QList<SubPath> subpaths);
    static Kind text(TextSpec textSpec);
    static Kind image(ImageSpec imageSpec);
    static Kind group(QList<Item> children);

    Case kindCase() const;
    bool isRect() const { return kindCase() == Case::rect; }
    bool isEllipse() const { return kindCase() == Case::ellipse; }
    bool isPath() const { return kindCase() == Case::path; }
    bool isText() const { return kindCase() == Case::text; }
    bool isImage() const { return kindCase() == Case::image; }
    bool isGroup() const { return kindCase() == Case::group; }

    // The payload of the case, or null for another case.
    const Rect* asRect() const;
    const Ellipse* asEllipse() const;
    const QList<SubPath>* asPath() const;
    const TextSpec* asText() const;
    const ImageSpec* asImage() const;
    const QList<Item>* asGroup() const;

    // True when both share one payload block.
    bool sharesPayload(const Kind& other) const { return payload_ == other.payload_; }

    friend bool operator==(const Kind& l, const Kind& r);

    struct Payload;

private:
    explicit Kind(std::shared_ptr<const Payload> p) : payload_(std::move(p)) {}
    std::shared_ptr<const Payload> payload_;
};

// One drawing element. Its transform maps its local coordinates straight to
// world coordinates, whatever its depth in the tree.
struct Item {
    Uuid id = Uuid::create();
    QString name;
    Kind kind;
    AffineTransform transform;
    std::optional<RGBA> fill;
    std::optional<RGBA> stroke;
    double strokeWidth = 0;
    bool evenOdd = false;
    double opacity = 1;
    std::optional<double> cornerRadius;
    bool hidden = false;
    bool locked = false;

    // Appends t to a leaf's transform (its own first, then t); a group keeps
    // its transform and passes t to every child, so only leaves change.
    void apply(const AffineTransform& t);
    // Fresh random ids for the item and all its descendants.
    void renewIDs();

    friend bool operator==(const Item& l, const Item& r);
};

} // namespace kestrova
