#pragma once
// The sticker checks of the die-line group, open to tests: the sticker's
// SVG around a die line and its art, the die line exported alone, and the
// print image, or one failed "print PNG" line when no image can be had.

#include "model/Item.h"
#include "selfcheck/SelfTest.h"

namespace kestrova::selfcheck {

void stickerChecks(const Item& dieLine, const Item& art, const Check& check);

} // namespace kestrova::selfcheck
