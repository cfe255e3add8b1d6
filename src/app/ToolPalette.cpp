/*
 * Draws the tool palette and turns clicks into calls of onPick. The constructor builds one button
 * per tool in the sequence of order(), and select() alone changes which one is marked, so a click
 * changes nothing here until the owner calls back. paintEvent() fills the rounded panel, while the
 * Shadow effect draws a blurred image beneath it first. That image is kept in the effect and
 * rebuilt only when the palette's size or the device's pixel density changes.
 */
#include "app/ToolPalette.h"

#include "app/MenuBar.h"
#include "ui/Buttons.h"
#include "ui/Theme.h"
#include "ui/ViewUtilities.h"

#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrova {

namespace {

// There is no default case, so a compiler that warns about unhandled enumerators can point at a
// new tool; the return after the switch covers values outside the enumeration.
Icon iconFor(Tool tool) {
    switch (tool) {
    case Tool::select:
        return Icon::move;
    case Tool::pen:
        return Icon::pen;
    case Tool::rect:
        return Icon::rect;
    case Tool::ellipse:
        return Icon::ellipse;
    case Tool::line:
        return Icon::line;
    case Tool::text:
        return Icon::text;
    case Tool::hand:
        return Icon::hand;
    case Tool::board:
        return Icon::board;
    }
    return Icon::move;
}

class Separator : public QWidget {
public:
    Separator() { setFixedSize(1, 20); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Theme::hairline().resolve());
    }
};

constexpr double cornerRadius = 12;
// The shadow: black at alpha 0.18, blurred with a deviation of 4 points,
// 2 points below the palette; the blur reaches 3 deviations past it.
constexpr double shadowAlpha = 0.18;
constexpr double shadowSigma = 4;
constexpr double shadowOffset = 2;
constexpr double shadowReach = 3 * shadowSigma;

// A `size` rounded rectangle blurred inside a margin of shadowReach, at
// `density` pixels per point, as black at the shadow's alpha.
QImage blurredPanel(QSizeF size, double density) {
    // Margin and size are rounded up to whole pixels. A panel of 322 by 46 points at density 1.5
    // gives m = 18 and an image of 483 + 36 = 519 by 69 + 36 = 105 pixels.
    const int m = int(std::ceil(shadowReach * density));
    const int w = int(std::ceil(size.width() * density)) + 2 * m;
    const int h = int(std::ceil(size.height() * density)) + 2 * m;
    QImage shape(w, h, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.scale(density, density);
        // The painter is scaled by density, so the origin is divided by it to land exactly m
        // pixels in.
        p.drawRoundedRect(QRectF(QPointF(double(m) / density, double(m) / density), size),
                          cornerRadius, cornerRadius);
    }
    // A Gaussian blur of the alpha, along the rows and then the columns.
    const double sigma = shadowSigma * density;
    const int r = m;
    std::vector<double> kernel(size_t(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i)
        sum += kernel[size_t(i + r)] = std::exp(-(i * i) / (2 * sigma * sigma));
    // The weights must sum to 1, or the blur would darken or lighten the panel's interior.
    for (double& k : kernel)
        k /= sum;
    std::vector<double> alpha(size_t(w) * size_t(h)), rows(alpha.size());
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * size_t(w) + size_t(x)] = qAlpha(line[x]) / 255.0;
    }
    // Blurs `lines` runs of `length` values; `step` is the distance between neighbours in a run
    // and `lineStep` between the starts of runs, so one routine serves rows and columns. The
    // bounds of k keep reads inside the run: whatever lies past the edge counts as transparent.
    auto blur = [&](const std::vector<double>& from, std::vector<double>& to, int step, int length,
                    int lines, int lineStep) {
        for (int l = 0; l < lines; ++l)
            for (int i = 0; i < length; ++i) {
                double v = 0;
                for (int k = std::max(-r, -i); k <= std::min(r, length - 1 - i); ++k)
                    v += kernel[size_t(k + r)] *
                         from[size_t(l) * size_t(lineStep) + size_t(i + k) * size_t(step)];
                to[size_t(l) * size_t(lineStep) + size_t(i) * size_t(step)] = v;
            }
    };
    // A Gaussian splits into two passes: at density 1 that is 25 + 25 weights per pixel instead of
    // 625. The second pass reads what the first wrote, so alpha is free to be overwritten.
    blur(alpha, rows, 1, w, h, w);
    blur(rows, alpha, w, h, w, 1);
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double a = alpha[size_t(y) * size_t(w) + size_t(x)];
            // Full coverage gives 255 * 0.18 = 45.9, rounded to 46. Black has zero colour channels
            // at any alpha, so the value is already premultiplied.
            line[x] = qRgba(0, 0, 0, std::clamp(int(std::lround(255 * shadowAlpha * a)), 0, 255));
        }
    }
    image.setDevicePixelRatio(density);
    return image;
}

} // namespace

// The palette over its shadow. The canvas under the palette is redrawn on
// every zoom step, nudge and drag frame, and the palette with it: the
// shadow is blurred once per size and pixel density and then copied, as a
// blur per redraw costs milliseconds.
class ToolPalette::Shadow : public QGraphicsEffect {
public:
    explicit Shadow(QObject* parent) : QGraphicsEffect(parent) {}
    // The effect must announce all it paints, or the shadow's edges would be clipped or left
    // behind. For a 322 by 46 panel at the origin this is x -12 to 334 and y -10 to 60.
    QRectF boundingRectFor(const QRectF& rect) const override {
        return rect.united(rect.translated(0, shadowOffset)
                               .adjusted(-shadowReach, -shadowReach, shadowReach, shadowReach));
    }
    int renders = 0;

protected:
    void draw(QPainter* painter) override {
        const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
        const QPaintDevice* device = painter->device();
        const double density = device ? device->devicePixelRatioF() : 1;
        if (image_.isNull() || size_ != bounds.size() || density_ != density) {
            image_ = blurredPanel(bounds.size(), density);
            size_ = bounds.size();
            density_ = density;
            ++renders;
        }
        // The same rounded margin as in blurredPanel, converted back to points; at density 1 the
        // image starts 12 points left of and 10 above the panel.
        const double m = std::ceil(shadowReach * density) / density;
        painter->drawImage(bounds.topLeft() + QPointF(-m, shadowOffset - m), image_);
        drawSource(painter);
    }

private:
    QImage image_;
    QSizeF size_;
    double density_ = 0;
};

const std::vector<Tool>& ToolPalette::order() {
    static const std::vector<Tool> tools = {Tool::select, Tool::hand,    Tool::board, Tool::pen,
                                            Tool::rect,   Tool::ellipse, Tool::line,  Tool::text};
    return tools;
}

ToolPalette::ToolPalette() {
    shadow_ = new Shadow(this);
    setGraphicsEffect(shadow_);

    auto* row = new QHBoxLayout(this);
    row->setSpacing(4);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSizeConstraint(QLayout::SetFixedSize);
    QPointer<ToolPalette> self(this);
    for (Tool tool : order()) {
        auto* button =
            new IconButton(iconFor(tool), 34, 20, MenuBar::toolLabel(tool), [self, tool] {
                if (self && self->onPick) self->onPick(tool);
            });
        button->setFixedSize(34, 34);
        buttons_[tool] = button;
        row->addWidget(button, 0, Qt::AlignVCenter);
        // Splits the row into three groups: select and hand, then board to line, then text.
        if (tool == Tool::hand || tool == Tool::line)
            row->addWidget(new Separator, 0, Qt::AlignVCenter);
    }
}

void ToolPalette::select(Tool tool) {
    for (auto& [t, button] : buttons_) {
        button->setOn(t == tool);
        button->update();
    }
}

void ToolPalette::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::panel().resolve());
    p.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

int ToolPalette::shadowRenders() const {
    return shadow_->renders;
}

} // namespace kestrova
