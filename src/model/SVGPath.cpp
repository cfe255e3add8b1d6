/*
 * Reads SVG path data into sub-paths and provides the way back to text. Scanner finds and converts
 * numbers; Reader loops over commands, draws each one into the current sub-path and moves finished
 * ones to the result. Malformed input does not stop parsing: a failed command is dropped, reading
 * resumes a little further on, and what was drawn before stays. Smooth commands depend on the
 * control point remembered from the command before, so each command must set or clear it. Arcs are
 * converted to cubics by arcToCubics.
 */
#include "model/SVGPath.h"

#include "platform/Numbers.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace kestrova {

namespace {

bool isSeparator(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// True when a number that from_chars found out of range is below the
// smallest double rather than above the largest: its first significant
// digit sits before the decimal point's place (after the exponent).
bool underflows(std::string_view token) {
    std::size_t i = 0;
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) ++i;
    long long place = 0; // decimal exponent of the first significant digit
    bool found = false, afterDot = false;
    long long intDigits = 0, fracZeros = 0;
    for (; i < token.size() && token[i] != 'e' && token[i] != 'E'; ++i) {
        const char c = token[i];
        if (c == '.') {
            afterDot = true;
            continue;
        }
        if (!found && c != '0') {
            found = true;
            place = afterDot ? -(fracZeros + 1) : 0;
        }
        if (!afterDot && found) ++intDigits;
        if (afterDot && !found) ++fracZeros;
    }
    // A number made up of zeros alone counts as tiny, whatever its exponent.
    if (!found) return true;
    // A first digit after the dot has a place of -1 or less, so 0 means it came before the dot.
    // "0.001" gives -3, "12.5" gives 1.
    if (!afterDot || place == 0) place = intDigits - 1;
    long long exponent = 0;
    bool negative = false;
    if (i < token.size()) {
        ++i;
        if (i < token.size() && (token[i] == '-' || token[i] == '+')) negative = token[i++] == '-';
        // Capping the exponent keeps a long run of exponent digits from overflowing; the sign of
        // the sum is all that matters.
        for (; i < token.size(); ++i)
            exponent = std::min<long long>(exponent * 10 + (token[i] - '0'), 1'000'000'000);
    }
    // "1e-400" gives -400 and is too small, "1e400" gives 400 and is too large.
    return place + (negative ? -exponent : exponent) < 0;
}

std::optional<double> toDouble(std::string_view token) {
    std::string_view digits = token;
    // std::from_chars does not accept a leading plus sign.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    double value = 0;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value,
                                     std::chars_format::general);
    // A number too small for a double becomes a zero of its own sign, so the command holding it
    // survives. One too large fails below.
    if (res.ec == std::errc::result_out_of_range && underflows(token))
        return token.front() == '-' ? -0.0 : 0.0;
    if (res.ec != std::errc() || res.ptr != digits.data() + digits.size()) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

} // namespace

void Scanner::skipSeparators() {
    while (pos < bytes.size() && isSeparator(bytes[pos]))
        ++pos;
}

// Returns the index just past the number, or start when there is none. The zero byte that peek
// gives beyond the limit matches no part of a number, so every loop stops there. reachedLimit is
// set just when the limit cut the text short, not at its real end.
std::size_t Scanner::numberEnd(std::size_t start, std::size_t limit, bool& reachedLimit) const {
    const bool truncated = limit < bytes.size();
    auto peek = [&](std::size_t i) -> char {
        if (i < limit) return bytes[i];
        if (truncated) reachedLimit = true;
        return '\0';
    };
    std::size_t p = start;
    if (peek(p) == '-' || peek(p) == '+') ++p;
    const std::size_t mantissa = p;
    while (isDigit(peek(p)))
        ++p;
    // Digits may be followed by a bare dot, as in "5.", but a leading dot needs a digit after it.
    // A second dot ends the number, so "1.5.5" reads as 1.5 and then .5.
    if (p > mantissa) {
        if (peek(p) == '.') {
            ++p;
            while (isDigit(peek(p)))
                ++p;
        }
    } else if (peek(p) == '.' && isDigit(peek(p + 1))) {
        p += 2;
        while (isDigit(peek(p)))
            ++p;
    } else {
        return start; // no number here
    }
    if (peek(p) == 'e' || peek(p) == 'E') {
        // Looks ahead with q and commits once an exponent digit is found, so in "1e" the number
        // ends before the "e".
        std::size_t q = p + 1;
        if (peek(q) == '-' || peek(q) == '+') ++q;
        if (isDigit(peek(q))) {
            while (isDigit(peek(q)))
                ++q;
            p = q;
        }
    }
    return p;
}

// On success pos moves past the number. On failure it stays at the start of the token, after any
// separators, and the caller must move on through resumeAt.
std::optional<double> Scanner::number() {
    skipSeparators();
    const std::size_t start = pos;
    // Scan at most one byte past the longest accepted number; reaching that
    // byte means the number is too long.
    bool tooLong = false;
    const std::size_t p =
        numberEnd(start, std::min(bytes.size(), start + maxNumberBytes + 1), tooLong);
    if (p == start) return std::nullopt;
    // The second test is for text that ends exactly at the scan limit, where nothing was cut off
    // and tooLong stays false.
    if (tooLong || p - start > maxNumberBytes) {
        // Remember where the whole number ends, so that reading resumes
        // after it rather than inside it (its tail is no number of its own).
        bool unused = false;
        overlongEnd = numberEnd(start, bytes.size(), unused);
        return std::nullopt;
    }
    const std::optional<double> value = toDouble(bytes.substr(start, p - start));
    if (value) pos = p;
    return value;
}

void Scanner::resumeAt(std::size_t p) {
    // Callers ask for one byte past a failure, which may lie inside an overlong number; the larger
    // position skips its tail. The upper bound keeps pos within the text.
    pos = std::min(std::max(p, overlongEnd), bytes.size());
}

namespace SVGPath {

namespace {

bool isCommand(char c) {
    switch (c) {
    case 'M':
    case 'm':
    case 'L':
    case 'l':
    case 'H':
    case 'h':
    case 'V':
    case 'v':
    case 'C':
    case 'c':
    case 'S':
    case 's':
    case 'Q':
    case 'q':
    case 'T':
    case 't':
    case 'A':
    case 'a':
    case 'Z':
    case 'z':
        return true;
    default:
        return false;
    }
}

bool allFinite(std::initializer_list<Point> points) {
    for (Point p : points)
        if (!p.isFinite()) return false;
    return true;
}

// A closed sub-path whose last anchor returns onto its first gives that node
// back to the first one, keeping the in-handle of the closing curve.
void finishClosed(SubPath& sub) {
    if (sub.closed && sub.nodes.size() > 1 &&
        distance(sub.nodes.last().p, sub.nodes.first().p) < 1e-6) {
        sub.nodes.first().i = sub.nodes.last().i;
        sub.nodes.removeLast();
    }
}

class Reader {
public:
    explicit Reader(std::string_view bytes) : sc(bytes) {}

    QList<SubPath> run() {
        // The command that coordinates without a letter continue, or 0 when there is none.
        char repeat = 0;
        for (;;) {
            sc.skipSeparators();
            if (sc.atEnd()) {
                // A sub-path that was not closed is kept as an open one.
                if (cur && !cur->nodes.isEmpty()) finish();
                return result;
            }
            const char c = sc.bytes[sc.pos];
            char cmd = 0;
            if (isCommand(c)) {
                cmd = c;
                ++sc.pos;
            } else if (repeat) {
                cmd = repeat;
            } else {
                // A stray byte before the first command or after a close is skipped.
                ++sc.pos;
                continue;
            }
            // Each pass moves forward, since execute takes at least one byte when it continues a
            // repeated command. Pairs after a successful M are lines, so "M1 1 2 2" draws from (1,
            // 1) to (2, 2). A failed M stays M, so the next readable pair still sets the start.
            const bool completed = execute(cmd);
            if (!completed)
                repeat = cmd;
            else if (cmd == 'M' || cmd == 'm')
                repeat = cmd == 'M' ? 'L' : 'l';
            else if (cmd == 'Z' || cmd == 'z')
                repeat = 0;
            else
                repeat = cmd;
        }
    }

private:
    Scanner sc;
    QList<SubPath> result;
    std::optional<SubPath> cur;
    Point current, start;
    std::optional<Point> lastCubic, lastQuad;

    // Needs cur to be set. Clearing it makes the next drawing command open a new sub-path.
    void finish() {
        finishClosed(*cur);
        result.append(*cur);
        cur.reset();
    }

    void ensureSubPath() {
        // After a close, current is back at the closed sub-path's start, so "M0 0 L10 0 Z L5 5"
        // draws its last line from (0, 0).
        if (!cur) cur = SubPath{{PathNode::corner(current)}, false};
    }

    void lineTo(Point p) {
        ensureSubPath();
        cur->nodes.append(PathNode::corner(p));
        current = p;
    }

    void curveTo(Point c1, Point c2, Point p) {
        ensureSubPath();
        // ensureSubPath guarantees a last node to carry the out-handle.
        cur->nodes.last().o = c1;
        cur->nodes.append(PathNode(p, c2, p));
        current = p;
    }

    void quadTo(Point k, Point p) {
        // Both handles are worked out from the old current before curveTo moves it.
        curveTo(current + (k - current) * (2.0 / 3), p + (k - p) * (2.0 / 3), p);
    }

    std::optional<Point> pair() {
        const std::optional<double> x = sc.number();
        if (!x) return std::nullopt;
        const std::optional<double> y = sc.number();
        if (!y) return std::nullopt;
        return Point(*x, *y);
    }

    // Reads `count` coordinate pairs; on failure moves one byte past the
    // start of the pair that failed.
    bool pairs(Point* out, int count, Point base) {
        std::size_t pairStart = sc.pos;
        for (int k = 0; k < count; ++k) {
            const std::optional<Point> p = pair();
            if (!p) {
                // Stepping by one byte still reaches a later command: in "L12 Z" the y is missing,
                // reading resumes at "2", fails again and then finds Z.
                sc.resumeAt(pairStart + 1);
                return false;
            }
            // base stays fixed through the group, so all points of a relative curve are offsets
            // from where the command began, not from one another.
            out[k] = *p + base;
            pairStart = sc.pos;
        }
        return true;
    }

    // One byte past where the number read failed (its token start).
    std::optional<double> coordinate() {
        const std::optional<double> v = sc.number();
        if (!v) sc.resumeAt(sc.pos + 1);
        return v;
    }

    // Returns false when the command failed or was dropped because its
    // result would not be finite; the state is then unchanged.
    bool execute(char cmd) {
        // In ASCII the lower-case letters follow the upper-case ones, so this picks out the
        // relative commands.
        const bool relative = cmd >= 'a';
        const Point base = relative ? current : Point();
        const std::size_t groupStart = sc.pos;
        Point pts[3];
        switch (cmd) {
        case 'M':
        case 'm':
        case 'L':
        case 'l':
        case 'T':
        case 't': {
            const std::optional<Point> p = pair();
            if (!p) {
                sc.resumeAt(groupStart + 1);
                return false;
            }
            const Point to = *p + base;
            if (cmd == 'M' || cmd == 'm') {
                // The numbers are already consumed at this point, so dropping the command cannot
                // make the loop read them again.
                if (!to.isFinite()) return false;
                if (cur && !cur->nodes.isEmpty()) finish();
                cur = SubPath{{PathNode::corner(to)}, false};
                // start is kept for Z, which returns the pen to it.
                current = start = to;
                clearControls();
            } else if (cmd == 'L' || cmd == 'l') {
                if (!to.isFinite()) return false;
                lineTo(to);
                clearControls();
            } else {
                // Mirrors the last quadratic control point through current: (8, 3) about (10, 0)
                // gives (12, -3). Without a quadratic just before, the control point is current
                // itself.
                const Point k = lastQuad ? current * 2 - *lastQuad : current;
                if (!quadIsFinite(k, to)) return false;
                quadTo(k, to);
                // Stores the mirrored point, so a run of T commands keeps mirroring from one to
                // the next.
                lastQuad = k;
                lastCubic.reset();
            }
            return true;
        }
        case 'H':
        case 'h':
        case 'V':
        case 'v': {
            const std::optional<double> v = coordinate();
            if (!v) return false;
            const bool horizontal = cmd == 'H' || cmd == 'h';
            const Point to =
                horizontal ? Point(*v + base.x, current.y) : Point(current.x, *v + base.y);
            if (!to.isFinite()) return false;
            lineTo(to);
            clearControls();
            return true;
        }
        case 'C':
        case 'c': {
            if (!pairs(pts, 3, base)) return false;
            if (!allFinite({pts[0], pts[1], pts[2]})) return false;
            curveTo(pts[0], pts[1], pts[2]);
            // S mirrors the second control point, the one next to the end. Dropping lastQuad keeps
            // a later T from mirroring a quadratic that no longer comes directly before it.
            lastCubic = pts[1];
            lastQuad.reset();
            return true;
        }
        case 'S':
        case 's': {
            if (!pairs(pts, 2, base)) return false;
            const Point c1 = lastCubic ? current * 2 - *lastCubic : current;
            if (!allFinite({c1, pts[0], pts[1]})) return false;
            curveTo(c1, pts[0], pts[1]);
            lastCubic = pts[0];
            lastQuad.reset();
            return true;
        }
        case 'Q':
        case 'q': {
            if (!pairs(pts, 2, base)) return false;
            if (!quadIsFinite(pts[0], pts[1])) return false;
            quadTo(pts[0], pts[1]);
            lastQuad = pts[0];
            lastCubic.reset();
            return true;
        }
        case 'A':
        case 'a':
            return arc(base);
        case 'Z':
        case 'z':
            if (cur) {
                cur->closed = true;
                if (!cur->nodes.isEmpty())
                    finish();
                else
                    cur.reset();
            }
            // Also runs when no sub-path is open, so a repeated Z adds nothing and leaves the pen
            // at start.
            current = start;
            clearControls();
            return true;
        default:
            return false;
        }
    }

    bool quadIsFinite(Point k, Point to) const {
        // The raised handles are tested too, because the difference of two finite points can
        // overflow.
        return allFinite({k, to, current + (k - current) * (2.0 / 3), to + (k - to) * (2.0 / 3)});
    }

    void clearControls() {
        lastCubic.reset();
        lastQuad.reset();
    }

    // A flag is one byte, "0" or "1", after optional separators.
    std::optional<bool> flag() {
        sc.skipSeparators();
        if (sc.atEnd()) return std::nullopt;
        const char c = sc.bytes[sc.pos];
        if (c != '0' && c != '1') {
            ++sc.pos;
            return std::nullopt;
        }
        // Taking a single byte lets flags run into what follows: after the rotation, "0110 10"
        // reads as flags 0 and 1 and the point (10, 10).
        ++sc.pos;
        return c == '1';
    }

    bool arc(Point base) {
        const std::optional<double> rx = coordinate();
        if (!rx) return false;
        const std::optional<double> ry = coordinate();
        if (!ry) return false;
        const std::optional<double> rotation = coordinate();
        if (!rotation) return false;
        const std::optional<bool> large = flag();
        if (!large) return false;
        const std::optional<bool> sweep = flag();
        if (!sweep) return false;
        const std::size_t afterFlags = sc.pos;
        const std::optional<Point> p = pair();
        if (!p) {
            sc.resumeAt(afterFlags + 1);
            return false;
        }
        const Point to = *p + base;
        if (!to.isFinite()) return false;
        // Even an arc that draws nothing ends a run of smooth curves.
        clearControls();
        if (*rx == 0 || *ry == 0 || current == to) {
            // A zero radius turns the arc into a line; equal end points leave out the arc
            // altogether.
            if ((*rx == 0 || *ry == 0) && to != current) lineTo(to);
            return true;
        }
        const QList<CubicPiece> pieces =
            arcToCubics(current, to, *rx, *ry, *rotation, *large, *sweep);
        // Radii so large that the arc cannot be computed are as good as
        // straight between its end points.
        if (pieces.isEmpty()) {
            lineTo(to);
            return true;
        }
        for (const CubicPiece& piece : pieces)
            curveTo(piece.c1, piece.c2, piece.end);
        return true;
    }
};

} // namespace

QList<SubPath> parse(std::string_view utf8) {
    return Reader(utf8).run();
}

QList<SubPath> parse(const QString& d) {
    // The named array has to outlive the call, since the reader works on a view of its bytes.
    const QByteArray bytes = d.toUtf8();
    return parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

QString write(const QList<SubPath>& subPaths, int decimals) {
    std::string out;
    for (const SubPath& sub : subPaths)
        append(out, std::span<const PathNode>(sub.nodes.constData(), std::size_t(sub.nodes.size())),
               sub.closed, decimals);
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QList<CubicPiece> arcToCubics(Point from, Point to, double rx, double ry, double rotation,
                              bool large, bool sweep) {
    if (rx == 0 || ry == 0 || from == to) return {};
    const double phi = rotation * std::numbers::pi / 180;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    // Works from half the chord, turned into the ellipse's own axes, to find the centre from the
    // two end points.
    const Point d = (from - to) / 2;
    const double x1 = cosPhi * d.x + sinPhi * d.y;
    const double y1 = -sinPhi * d.x + cosPhi * d.y;
    rx = std::abs(rx);
    ry = std::abs(ry);
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // Radii too small to span the chord grow by one common factor, which keeps their ratio. From
    // (0, 0) to (10, 0) with both radii 2, lambda is 6.25 and the radii become 5.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After that scaling the quotient should be zero but may round to slightly below, which would
    // make the root NaN.
    double c = den != 0 ? std::sqrt(std::max((rx * rx * ry * ry - den) / den, 0.0)) : 0;
    // Two centres fit, one on each side of the chord; the two flags together pick one.
    if (large == sweep) c = -c;
    const double cx1 = c * rx * y1 / ry;
    const double cy1 = -c * ry * x1 / rx;
    const Point centre(cosPhi * cx1 - sinPhi * cy1 + (from.x + to.x) / 2,
                       sinPhi * cx1 + cosPhi * cy1 + (from.y + to.y) / 2);
    const Point u((x1 - cx1) / rx, (y1 - cy1) / ry);
    const Point v((-x1 - cx1) / rx, (-y1 - cy1) / ry);
    const double theta1 = std::atan2(u.y, u.x);
    double delta = std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y);
    // atan2 gives the shorter turn, so a full turn is added or taken away when its direction
    // disagrees with sweep: -90° becomes 270°.
    if (sweep && delta < 0) delta += 2 * std::numbers::pi;
    if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
    // Must come before the piece count, where a value that is not finite would be cast to int.
    if (!std::isfinite(delta) || !std::isfinite(theta1) || !centre.isFinite() ||
        !std::isfinite(rx * rx) || !std::isfinite(ry * ry))
        return {};

    // Pieces span at most about a quarter turn, where a cubic follows the ellipse closely: 200°
    // takes three pieces of about 66.7°.
    const int n = std::max(1, int(std::ceil(std::abs(delta) / (std::numbers::pi / 2))));
    const double step = delta / n;
    // Handle length as a share of the tangent; a quarter turn gives about 0.5523, in line with
    // bezierCircleKappa. It is negative for a negative step, which turns the handles to the
    // direction of travel.
    const double k = 4.0 / 3 * std::tan(step / 4);
    auto point = [&](double t) {
        const double ex = rx * std::cos(t), ey = ry * std::sin(t);
        return Point(centre.x + cosPhi * ex - sinPhi * ey, centre.y + sinPhi * ex + cosPhi * ey);
    };
    auto tangent = [&](double t) {
        const double ex = -rx * std::sin(t), ey = ry * std::cos(t);
        return Point(cosPhi * ex - sinPhi * ey, sinPhi * ex + cosPhi * ey);
    };
    QList<CubicPiece> pieces;
    pieces.reserve(n);
    for (int j = 0; j < n; ++j) {
        const double a = theta1 + j * step;
        const double b = a + step;
        // The last piece ends on the exact target, not a computed point, so rounding in the angles
        // does not shift where the next command starts.
        const Point end = j == n - 1 ? to : point(b);
        const CubicPiece piece{point(a) + tangent(a) * k, end - tangent(b) * k, end};
        // Gives up the whole arc, not just this piece, so that the caller draws a straight line in
        // its place.
        if (!piece.c1.isFinite() || !piece.c2.isFinite()) return {};
        pieces.append(piece);
    }
    return pieces;
}

} // namespace SVGPath

} // namespace kestrova
