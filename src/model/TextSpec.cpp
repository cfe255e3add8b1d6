/*
 * Decides when two text specs or two images are equal, and hashes text specs and node references
 * for use as keys. Strings are compared with canonicallyEqual and hashed with canonicalHash, so
 * the two must agree on what counts as the same text. A field that is hashed but not compared
 * would let equal specs hash apart.
 */
#include "model/TextSpec.h"
#include "model/ImageSpec.h"
#include "model/PathNode.h"

#include "platform/Strings.h"

#include <QHashFunctions>

#include <bit>
#include <cstring>

namespace kestrova {

bool operator==(const TextSpec& l, const TextSpec& r) {
    return canonicallyEqual(l.string, r.string) && canonicallyEqual(l.family, r.family) &&
           canonicallyEqual(l.variant, r.variant) && l.size == r.size && l.tracking == r.tracking &&
           l.lineHeight == r.lineHeight && l.align == r.align && l.kerning == r.kerning;
}

namespace {

std::size_t mix(std::size_t seed, std::size_t v) {
    // boost::hash_combine's mixing step.
    return seed ^ (v + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

// Bit pattern of a double with -0 folded onto +0, so that equal values hash
// alike.
std::size_t doubleBits(double v) {
    if (v == 0) v = 0;
    return std::bit_cast<std::uint64_t>(v);
}

} // namespace

std::size_t qHash(const TextSpec& t, std::size_t seed) {
    std::size_t h = seed;
    h = mix(h, canonicalHash(t.string));
    h = mix(h, canonicalHash(t.family));
    h = mix(h, canonicalHash(t.variant));
    h = mix(h, doubleBits(t.size));
    h = mix(h, doubleBits(t.tracking));
    h = mix(h, doubleBits(t.lineHeight));
    h = mix(h, std::size_t(t.align));
    // An absent map and an empty one compare unequal, so a 0 or 1 goes in first to mark which it
    // is.
    if (!t.kerning) {
        h = mix(h, 0);
    } else {
        h = mix(h, 1);
        // Order-independent: a commutative sum of per-entry hashes.
        std::size_t sum = 0;
        for (const auto& [k, v] : *t.kerning)
            sum += mix(mix(0, std::size_t(k)), doubleBits(v));
        h = mix(h, sum);
    }
    return h;
}

std::size_t qHash(const NodeRef& n, std::size_t seed) {
    return mix(mix(seed, std::size_t(n.sub)), std::size_t(n.idx));
}

bool operator==(const ImageSpec& l, const ImageSpec& r) {
    if (l.width != r.width || l.height != r.height) return false;
    // Equal lengths must be settled first, since memcmp below reads l's length from both buffers.
    if (l.data.size() != r.data.size()) return false;
    if (l.data.constData() == r.data.constData()) return true;
    return std::memcmp(l.data.constData(), r.data.constData(), size_t(l.data.size())) == 0;
}

} // namespace kestrova
