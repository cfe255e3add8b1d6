#include "selfcheck/SelfTest.h"

namespace kestrova {

void SelfTest::dieLineChecks(Document&, const selfcheck::Check&, const selfcheck::UndoGroup&) {}

} // namespace kestrova
