#include "selfcheck/SelfTest.h"

namespace kestrova {

void SelfTest::traceChecks(Document&, const selfcheck::Check&, const selfcheck::UndoGroup&) {}

} // namespace kestrova
