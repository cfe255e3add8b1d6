#pragma once
// A canvas on a fresh document with fonts from a store of the test's own
// (Roboto 400 on disk, a second catalogue family that is never available),
// and helpers that draw it into a bitmap at two pixels per view point, as a
// canvas without a window renders.

#include "canvas/CanvasView.h"
#include "document/Document.h"
#include "pathops/Geometry.h"

#include "support/CanvasRedraw.h"
#include "support/FilledItems.h"
#include "text/FontStoreSupport.h"

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace kestrova::test {

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        FontStore::Config config = emptyConfig(dir);
        config.shippedCatalog = dir.filePath("fonts.json");
        ASSERT_TRUE(
            writeAll(config.shippedCatalog, compactCatalog({{"Roboto", "Sans Serif", {"400"}},
                                                            {"Absent", "Sans Serif", {"400"}}})));
        config.cssBase = cssBase;
        auto store = std::make_unique<FontStore>(config);
        ASSERT_TRUE(writeAll(store->fontFilePath("Roboto", "400"), readAll(robotoRegular)));
        FontStore::setShared(std::move(store));
        Geometry::resetShared();
        CanvasView::setScreenInfoProvider([] { return std::optional<ScreenInfo>(); });
        doc = std::make_unique<Document>();
        canvas = std::make_unique<CanvasView>(doc.get());
        canvas->resize(700, 500);
    }
    void TearDown() override {
        canvas.reset();
        doc.reset();
        CanvasView::setScreenInfoProvider(nullptr);
        Geometry::resetShared();
        FontStore::setShared(nullptr);
    }

    // A redraw of the whole canvas into a bitmap of 2 pixels per view point.
    QImage frame() { return redrawOf(*canvas, 2); }
    // The pixel under a view point.
    static QColor at(const QImage& image, double x, double y) {
        return image.pixelColor(int(x * 2), int(y * 2));
    }
    // The pixel under a world point at the canvas's viewport.
    QColor atWorld(const QImage& image, double x, double y) const {
        const Point v = canvas->toView({x, y});
        return at(image, v.x, v.y);
    }

    static Item shape(Kind kind, AffineTransform t, std::optional<RGBA> fill) {
        return filledItem(std::move(kind), t, fill);
    }
    static Item rect(double x, double y, double w, double h, RGBA fill) {
        return shape(Kind::rect(w, h), AffineTransform::translation(x, y), fill);
    }
    static Item text(const QString& family, const QString& string, double size, Point at) {
        TextSpec textSpec;
        textSpec.string = string;
        textSpec.family = family;
        textSpec.variant = "400";
        textSpec.size = size;
        textSpec.lineHeight = 1.2;
        return shape(Kind::text(textSpec), AffineTransform::translation(at.x, at.y),
                     RGBA{0, 0, 0, 1});
    }
    // Adds items at the top through the document, as one step.
    void add(QList<Item> items) { doc->insert(std::move(items), "Add", false); }

    // A closed port on the loopback address: every download fails at once.
    QUrl cssBase = QUrl("https://127.0.0.1:1");
    QTemporaryDir dir;
    std::unique_ptr<Document> doc;
    std::unique_ptr<CanvasView> canvas;
};

// The same with world and view coordinates equal.
class UnitViewTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        canvas->setViewport(1, {0, 0});
    }
};

// A canvas drawn at the parameter's pixels per point, compared with a canvas
// that has drawn nothing before.
class DensityCanvasTest : public CanvasTest, public ::testing::WithParamInterface<double> {
protected:
    double backing() const { return GetParam(); }

    // A settled redraw of `view` into a bitmap of `backing` pixels per point.
    QImage frameOf(CanvasView& view) const {
        auto draw = [&] { return redrawOf(view, backing()); };
        QImage image = draw();
        for (int i = 0; i < 1000 && (view.settlePending() || view.settling()); ++i) {
            view.settle();
            image = draw();
            while (view.settling())
                image = draw();
        }
        // Outlines stroked in pieces, and overlays shown shifted until they
        // are made again, come at the redraws after.
        for (int i = 0; i < 100000 && view.overlaysPending(); ++i)
            image = draw();
        return image;
    }
    // The same state drawn by a canvas that has no bitmaps yet.
    QImage freshFrame() const {
        CanvasView fresh(doc.get());
        fresh.resize(canvas->size());
        fresh.setZoom(canvas->zoom(), {0, 0});
        fresh.setOrigin(canvas->origin());
        fresh.hoverID = canvas->hoverID;
        fresh.tracePreview = canvas->tracePreview;
        fresh.dieLinePreview = canvas->dieLinePreview;
        return frameOf(fresh);
    }
};

inline constexpr RGBA red{1, 0, 0, 1};
inline constexpr RGBA blue{0, 0, 1, 1};
inline constexpr RGBA black{0, 0, 0, 1};

// A closed wedge whose sharpest corner, of `degrees`, points left at `apex`,
// its sides `length` long, stroked black `width` points wide without fill.
inline Item wedge(Point apex, double degrees, double length, double width) {
    const double half = degrees / 2 * std::numbers::pi / 180;
    const double dx = length * std::cos(half), dy = length * std::sin(half);
    SubPath sub;
    sub.closed = true;
    sub.nodes = {PathNode::corner(apex), PathNode::corner({apex.x + dx, apex.y - dy}),
                 PathNode::corner({apex.x + dx, apex.y + dy})};
    Item item;
    item.kind = Kind::path({sub});
    item.stroke = black;
    item.strokeWidth = width;
    return item;
}

} // namespace kestrova::test
