#include "selfcheck/SelfTest.h"

namespace kestrova {

void SelfTest::interfaceChecks(Document&, const selfcheck::Check&, const selfcheck::UndoGroup&,
                               const QString&) {}

} // namespace kestrova
