#pragma once
// SVG path data (the text of a `d` attribute) read into sub-paths and
// written back.

#include "model/PathNode.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kestrova {

// Reads separators and numbers from path data bytes. Separators are exactly
// tab, line feed, carriage return, space and comma.
class Scanner {
public:
    // Numbers whose text is longer than this are not read: no real path data
    // writes them, and the bound keeps rereading damaged data linear. Such a
    // number is skipped whole when reading resumes (see resumeAt).
    static constexpr std::size_t maxNumberBytes = 256;

    explicit Scanner(std::string_view bytes) : bytes(bytes) {}

    void skipSeparators();
    // Skips separators, then reads [sign] (digits [. digits*] | . digits)
    // [(e|E) [sign] digits]. On failure (no number there, or a value too
    // large for a double) the position stays on the token start. A value
    // too small for a double reads as 0.
    std::optional<double> number();

    bool atEnd() const { return pos >= bytes.size(); }
    // Moves to p to resume reading after a failure, or past a number that
    // was refused for its length when that ends later (clamped to the end).
    void resumeAt(std::size_t p);

    std::string_view bytes;
    std::size_t pos = 0;
    // The end of the last number refused for its length (0 before any).
    std::size_t overlongEnd = 0;

private:
    // The end of the number text at start, scanning no further than limit;
    // start when no number begins there. Sets reachedLimit when the text
    // runs on to the limit.
    std::size_t numberEnd(std::size_t start, std::size_t limit, bool& reachedLimit) const;
};

namespace SVGPath {

// Every command, absolute and relative, with implicit repeats; quadratic
// curves and arcs become cubics. Never fails: what cannot be read is
// skipped and everything readable before and after it is kept. Every
// coordinate in the result is finite; a command whose result would not be
// is dropped.
QList<SubPath> parse(std::string_view utf8);
QList<SubPath> parse(const QString& d);

// "M x y", then "L x y" for straight segments and "C x1 y1 x2 y2 x y" for
// curves (the closing segment included), then "Z" when closed; numbers with
// at most `decimals` decimals (trailing zeros removed, never "-0"), no
// separator between commands.
QString write(const QList<SubPath>& subPaths, int decimals);
// The path data of one sub-path's nodes, as write() gives it, added to out.
// Nothing for no nodes.
void append(std::string& out, std::span<const PathNode> nodes, bool closed, int decimals);

struct CubicPiece {
    Point c1, c2, end;
};

// The SVG elliptical arc from `from` to `to` as cubic pieces of at most a
// quarter turn each; the last piece ends on `to` exactly. Zero radii, equal
// end points or values that overflow give an empty list.
QList<CubicPiece> arcToCubics(Point from, Point to, double rx, double ry, double rotation,
                              bool large, bool sweep);

} // namespace SVGPath

} // namespace kestrova
