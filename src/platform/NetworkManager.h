#pragma once
// The program's network access managers are made here, on the window's
// thread, so that the thread is left ready for geometry afterwards.

class QNetworkAccessManager;
class QObject;

namespace kestrova {

// A new manager owned by `parent`. Making one leaves the upper vector halves
// in use on the calling thread (see VectorState.h); they are clear again
// when this returns.
QNetworkAccessManager* makeNetworkManager(QObject* parent);

} // namespace kestrova
