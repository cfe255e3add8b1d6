#pragma once
// String comparison under Unicode canonical equivalence: a precomposed
// letter equals its decomposed form.

#include <QString>

#include <cstddef>

namespace kestrova {

bool canonicallyEqual(const QString& a, const QString& b);
// A hash consistent with canonicallyEqual.
std::size_t canonicalHash(const QString& s, std::size_t seed = 0);

// The text without leading and trailing tabs and space separators (line
// breaks are kept: they are not blanks to a field).
QString trimmedBlanks(const QString& text);

} // namespace kestrova
