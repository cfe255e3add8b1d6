#pragma once
// 128-bit identifiers, written upper case in the 36-character form and read
// in either case.

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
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
    std::size_t hash() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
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
