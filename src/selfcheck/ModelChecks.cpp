#include "selfcheck/SelfTest.h"

namespace kestrova {

void SelfTest::modelChecks(Document&, const selfcheck::Check&, const selfcheck::UndoGroup&,
                           const QString&) {}

} // namespace kestrova
