#pragma once
// Bitmap tracing: a picture becomes closed cubic outlines of its dark (or,
// inverted, its light) areas.
//
// The picture is rendered into a grey raster whose longer side is 1600
// pixels (small pictures are enlarged at most four times), split at a
// threshold into traced and untraced pixels, and every boundary between them
// is followed along pixel edges with the traced pixels on its right-hand
// side (traced regions are 4-connected). Boundaries enclosing too little
// area are dropped; the others are placed with sub-pixel accuracy from the
// grey values, keep their sharp corners and are fitted with cubic curves.
//
// Raster geometry: pixel (x, y) is gray[y * w + x], y downward; vertex
// (x, y) is the top-left corner of pixel (x, y). All results of outlines() are
// in raster units, y down. Every function is pure and may run on any thread.
// outlines() prepares big pictures' boundaries and fits their pieces between
// corners on idle helper threads (shareWork) as well as the calling thread.

#include "model/PathNode.h"
#include "platform/LargeMemory.h"
#include "platform/Point.h"

#include <QList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QImage;

namespace kestrova::Tracer {

struct Options {
    int threshold = 128; // grey level separating traced from untraced, clamped to 0 … 255
    int paths = 50;      // curve fidelity, 0 … 100; higher is tighter
    int corners = 50;    // corner sensitivity, 0 … 100; higher finds more corners
    int noise = 25;      // smallest kept area in picture pixels, shapes and holes alike
    bool invert = false; // trace the light areas instead of the dark ones

    friend bool operator==(const Options&, const Options&) = default;
};

struct Bitmap {
    // A raster's values, in large pages when they fill one.
    using Values = std::vector<std::uint8_t, LargeMemory::Allocator<std::uint8_t>>;

    int w = 1;
    int h = 1;
    double scale = 1; // raster pixels per picture pixel
    Values gray;      // w × h, row by row from the top; 0 black, 255 white

    friend bool operator==(const Bitmap&, const Bitmap&) = default;
};

// The raster size for a picture of W × H pixels: scale min(1600 / max(W, H),
// 4), sides rounded half away from zero and at least 1. Nothing when the
// picture has no pixels.
struct RasterSize {
    int w = 1;
    int h = 1;
    double scale = 1;
};
std::optional<RasterSize> rasterSize(int pictureWidth, int pictureHeight);

// A grey picture's values as they lie in memory: row y starts at
// values + y * stride. Only read, never kept.
struct GreyView {
    const std::uint8_t* values = nullptr;
    int w = 0;
    int h = 0;
    std::ptrdiff_t stride = 0; // bytes from one row to the next, at least w
};

// The grey picture scaled to its raster size (see rasterSize()) by a
// separable linear filter: each raster pixel's centre is mapped into the
// picture and the picture pixels around it are weighted by a tent as wide as
// one raster pixel covers, at least one picture pixel either side (plain
// bilinear interpolation when enlarging); the picture's edge pixels extend
// beyond it. Nothing for an empty picture or when the raster cannot be
// allocated. Every picture the tracer takes is rastered by this function.
std::optional<Bitmap> bitmap(const GreyView& picture);

// The picture as grey values over white, so transparent parts read as
// white, rastered by bitmap(GreyView). Nothing for a null picture or when
// the raster cannot be allocated.
std::optional<Bitmap> bitmap(const QImage& picture);

// The picture's transparency as grey values 255 − alpha (opaque black,
// transparent white), rastered by bitmap(GreyView). Nothing when the picture has no alpha channel
// or no pixel is even half transparent.
std::optional<Bitmap> alphaBitmap(const QImage& picture);

// A traced outline: the nodes of one closed sub-path.
using Outline = std::vector<PathNode>;

// Traces the bitmap: closed outlines in raster units, in the order their
// boundaries were found, each running in its boundary's direction (outer
// boundaries clockwise on screen, holes the other way). `cancelled` is
// asked on the calling thread once before every boundary is found and
// before every boundary that thread fits; when it answers yes the result is
// empty (it is also asked before every piece between corners that thread
// fits). A bitmap whose gray list does not hold w × h values traces nothing.
// Plain lists, so that a program tracing files needs nothing of Qt.
std::vector<Outline> outlines(const Bitmap& bitmap, const Options& options,
                              const std::function<bool()>& cancelled = {});

// outlines() as closed sub-paths, for the document.
QList<SubPath> trace(const Bitmap& bitmap, const Options& options,
                     const std::function<bool()>& cancelled = {});

// The stages of outlines(), open for inspection by tests and tools.
namespace detail {

// Every boundary as its ring of raster vertices, in walking order, with no
// area filter. Empty when cancelled.
std::vector<std::vector<Point>> boundaries(const Bitmap& bitmap, const Options& options,
                                           const std::function<bool()>& cancelled = {});

// Signed area of a ring; positive for a clockwise ring on screen (y down).
double area(const std::vector<Point>& ring);

// A boundary prepared for curve fitting: refined, smoothed points with the
// indexes of the corner points among them, and the fitting tolerance.
struct FitInput {
    std::vector<Point> points;
    std::vector<int> corners;
    double tolerance = 0;
};
// Nothing for a ring of fewer than four points.
std::optional<FitInput> prepare(const std::vector<Point>& ring, const Options& options,
                                const Bitmap& bitmap);

} // namespace detail

} // namespace kestrova::Tracer
