#pragma once
// Helpers for tests of the style, text, artboard and transform commands:
// items of every kind, a fixture with a font store of the test's own (so
// text lays out with Roboto and nothing is fetched) and fresh caches, and
// approximate comparisons of bounds.

#include "TreeFixtures.h"

#include "pathops/Geometry.h"
#include "platform/Feedback.h"
#include "support/FilledItems.h"
#include "text/FontStoreSupport.h"

#include <limits>

namespace kestrova::testing {

inline constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
inline constexpr double infinity = std::numeric_limits<double>::infinity();

inline Item shapeItem(const QString& name, Kind kind, AffineTransform t = {}) {
    return test::filledItem(std::move(kind), t, RGBA{0, 0, 0, 1}, name);
}

inline Item rectItem(const QString& name, double w, double h, AffineTransform t = {}) {
    return shapeItem(name, Kind::rect(w, h), t);
}

inline TextSpec textSpec(const QString& string, double size = 24) {
    return test::robotoText(string, size);
}

inline Item textItem(const QString& name, TextSpec textItemSpec, AffineTransform t = {}) {
    return shapeItem(name, Kind::text(std::move(textItemSpec)), t);
}

// A picture item of the given local size; its bytes are not decoded here.
inline Item pictureItem(const QString& name, double w, double h, AffineTransform t = {}) {
    Item item = shapeItem(name, Kind::image(ImageSpec{QByteArray("png"), w, h}), t);
    item.fill.reset();
    return item;
}

inline ::testing::AssertionResult near(const Rect& a, const Rect& b, double eps = 1e-9) {
    if (std::abs(a.minX() - b.minX()) <= eps && std::abs(a.minY() - b.minY()) <= eps &&
        std::abs(a.maxX() - b.maxX()) <= eps && std::abs(a.maxY() - b.maxY()) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.minX() << ", " << a.minY() << ", " << a.maxX()
                                         << ", " << a.maxY() << ") vs (" << b.minX() << ", "
                                         << b.minY() << ", " << b.maxX() << ", " << b.maxY() << ")";
}

// Fresh geometry caches, an empty copied style, beeps recorded, and a font
// store with Roboto Regular (and Bold listed but missing).
class EditTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fontDir.isValid());
        auto store = test::robotoStore(fontDir, {"400", "700"});
        ASSERT_TRUE(store);
        FontStore::setShared(std::move(store));
        Geometry::resetShared();
        Document::copiedStyle().reset();
    }
    void TearDown() override {
        Document::copiedStyle().reset();
        Geometry::resetShared();
        FontStore::setShared(nullptr);
    }

    static Rect bounds(const Item& item) { return Geometry::shared().worldBounds(item); }

    QTemporaryDir fontDir;
    RecordingFeedback feedback;
};

} // namespace kestrova::testing
