#pragma once
// 128-bit identifiers, written upper case in the 36-character form and read
// in either case.

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>

namespace kestrova {

class Uuid {
public:
    // The all-zero identifier.
    Uuid() = default;
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    // A new random (version 4) identifier.
    static Uuid create();
    // Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" in either case; nothing
    // for any other form.
    static std::optional<Uuid> fromString(QStringView text);

    QString toString() const; // upper case, 36 characters
    bool isNull() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
    // The two halves folded into one word and mixed (the finaliser of
    // SplitMix64): ids that differ in a single bit anywhere still spread
    // over a table, at a few multiplications per id.
    std::size_t hash() const {
        std::uint64_t half[2];
        std::memcpy(half, bytes_.data(), 16);
        std::uint64_t h = half[0] ^ (half[1] * 0x9E3779B97F4A7C15ull);
        h ^= h >> 30;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 27;
        h *= 0x94D049BB133111EBull;
        h ^= h >> 31;
        return std::size_t(h);
    }

    // Compared as two words: ids are looked up by the thousand on every
    // drag step, and a byte-wise comparison is a library call.
    friend bool operator==(const Uuid& l, const Uuid& r) {
        std::uint64_t a[2], b[2];
        std::memcpy(a, l.bytes_.data(), 16);
        std::memcpy(b, r.bytes_.data(), 16);
        return a[0] == b[0] && a[1] == b[1];
    }
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

inline std::size_t qHash(const Uuid& u, std::size_t seed = 0) {
    return u.hash() ^ seed;
}

} // namespace kestrova

template <> struct std::hash<kestrova::Uuid> {
    std::size_t operator()(const kestrova::Uuid& u) const noexcept { return u.hash(); }
};
