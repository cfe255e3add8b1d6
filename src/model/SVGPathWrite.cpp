// Writing path data, kept apart from reading it so that code writing plain
// node lists needs nothing of Qt.
#include "model/SVGPath.h"

#include "platform/Numbers.h"

namespace kestrova::SVGPath {

namespace {

// Fixed decimals, or the shortest form for a value so large that its fixed
// text would be longer than the reader accepts.
void appendNumber(std::string& out, double v, int decimals) {
    std::string text = formatFixedStd(v, decimals);
    if (text.size() > Scanner::maxNumberBytes) text = formatShortest(v);
    out += text;
}

void appendPoint(std::string& out, Point p, int decimals) {
    appendNumber(out, p.x, decimals);
    out += ' ';
    appendNumber(out, p.y, decimals);
}

void appendSegment(std::string& out, const PathNode& from, const PathNode& to, int decimals) {
    if (from.o == from.p && to.i == to.p) {
        out += 'L';
    } else {
        out += 'C';
        appendPoint(out, from.o, decimals);
        out += ' ';
        appendPoint(out, to.i, decimals);
        out += ' ';
    }
    appendPoint(out, to.p, decimals);
}

} // namespace

void append(std::string& out, std::span<const PathNode> nodes, bool closed, int decimals) {
    if (nodes.empty()) return;
    out += 'M';
    appendPoint(out, nodes.front().p, decimals);
    for (std::size_t k = 0; k + 1 < nodes.size(); ++k)
        appendSegment(out, nodes[k], nodes[k + 1], decimals);
    if (closed && nodes.size() >= 2) appendSegment(out, nodes.back(), nodes.front(), decimals);
    if (closed) out += 'Z';
}

} // namespace kestrova::SVGPath
