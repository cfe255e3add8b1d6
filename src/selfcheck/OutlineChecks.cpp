#include "selfcheck/SelfTest.h"

namespace kestrova {

void SelfTest::outlineChecks(Document&, const selfcheck::Check&, const selfcheck::UndoGroup&) {}

} // namespace kestrova
