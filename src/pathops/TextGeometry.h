#pragma once
// What the geometry cache needs of a text layout: making one, its glyph
// outlines and its box size. A missing layout has no outline and no size.

#include "model/TextSpec.h"
#include "platform/Path.h"
#include "platform/Point.h"

#include <memory>

namespace kestrova {

class TextLayout;

namespace TextGeometry {

std::shared_ptr<const TextLayout> makeLayout(const TextSpec& spec);
// Every glyph outline in layout coordinates (top-left origin, y down).
Path path(const std::shared_ptr<const TextLayout>& layout);
// The text box: widest line by number of lines × line advance.
Size size(const std::shared_ptr<const TextLayout>& layout);

} // namespace TextGeometry

} // namespace kestrova
