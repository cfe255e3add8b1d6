#pragma once
// The small glyphs of the interface. All but four come from the Material
// Symbols glyph table (MaterialIcons.h); the four boolean-operation glyphs
// are drawn in code from two circles. An icon becomes a square template
// image of any size: its shape is drawn in the tint of whoever shows it.
//
// Images and parsed glyph outlines are cached for the life of the process.
// Everything runs on the main thread.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class QPainter;

namespace kestrova {

class IconImage;

class Icon {
public:
    // The cases in order; the raw value of each is its name ("union" for
    // union_, a keyword here).
    enum Case {
        move,
        pen,
        rect,
        ellipse,
        line,
        text,
        hand,
        union_,
        subtract,
        intersect,
        exclude,
        alignLeft,
        alignCenterH,
        alignRight,
        alignTop,
        alignCenterV,
        alignBottom,
        eye,
        eyeOff,
        lock,
        unlock,
        layerRect,
        layerEllipse,
        layerPath,
        layerText,
        layerImage,
        layerGroup,
        flipH,
        flipV,
        plus,
        minus,
        textLeft,
        textCenter,
        textRight,
        chevron,
        rotate,
        grid,
        snap,
        cornerRadius,
        board,
        swap,
        trash,
        eyedropper,
        link,
    };
    static constexpr int caseCount = 44;

    Icon(Case c) : case_(c) {}

    Case value() const { return case_; }
    QString rawValue() const;
    // The icon whose raw value is `raw`; other text (glyph names included)
    // gives nothing.
    static std::optional<Icon> fromRawValue(const QString& raw);
    static const std::array<Icon, caseCount>& allCases();

    // The Material Symbols glyph this icon draws; empty for the four boolean
    // glyphs drawn in code.
    QString glyphName() const;
    bool isBoolean() const;

    // The square template image of this icon at `size` points. The same
    // image is returned for every later request with the same icon and size.
    std::shared_ptr<const IconImage> image(double size) const;

    // The key of an image in the cache: raw value, "@", the size in its
    // shortest decimal form with at least one fractional digit ("eye@14.0").
    QString cacheKey(double size) const;
    // Keys of the images made so far, sorted.
    static QStringList cacheKeys();
    // How many times a glyph's path data has been parsed; each glyph is
    // parsed once for the life of the process.
    static int glyphParseCount();
    // The outline of a table glyph in the 24 × 24 icon grid (y downwards),
    // parsed on first use; empty for a name missing from the table.
    static QPainterPath glyphPath(const QString& glyphName);

    friend bool operator==(Icon a, Icon b) { return a.case_ == b.case_; }
    friend bool operator<(Icon a, Icon b) { return a.rawValue() < b.rawValue(); }

private:
    Case case_;
};

size_t qHash(Icon icon, size_t seed = 0);

// A template image: no fixed bitmap, it draws itself at the resolution of
// its destination each time it is shown.
class IconImage {
public:
    IconImage(Icon icon, double size) : icon_(icon), size_(size) {}

    Icon icon() const { return icon_; }
    QSizeF size() const { return {size_, size_}; }

    // Draws the template shape in opaque black into a painter whose user
    // space is the image's size × size square, y downwards.
    void drawTemplate(QPainter& painter) const;
    // The icon in `tint` at the image's size times `devicePixelRatio`.
    QImage render(const QColor& tint, double devicePixelRatio = 1) const;
    // Draws the icon in `tint` into `target` at the painter's resolution.
    // The last tint and resolution drawn keep their render: the buttons
    // over the canvas are drawn again with every redraw under them.
    void paint(QPainter& painter, const QRectF& target, const QColor& tint) const;

private:
    Icon icon_;
    double size_;
    // The last render paint() drew, by tint and pixel ratio; main thread
    // only, as all painting of widgets.
    mutable QImage drawn_;
    mutable QColor drawnTint_;
    mutable double drawnRatio_ = 0;
};

} // namespace kestrova
