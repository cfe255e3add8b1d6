#include "selfcheck/SelfTest.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kestrova {

void SelfTest::perf(Document&, WindowController&) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

} // namespace kestrova
