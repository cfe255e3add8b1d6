/*
 * Finds a glyph by exact name, or returns null when none matches.
 */
#include "ui/MaterialIcons.h"

namespace kestrova::MaterialIcons {

const Glyph* find(std::string_view name) {
    for (const Glyph& g : table())
        if (g.name == name) return &g;
    return nullptr;
}

} // namespace kestrova::MaterialIcons
