/*
 * Constructs the manager first and clears the vector state second, because construction is what
 * dirties it.
 */
#include "platform/NetworkManager.h"

#include "platform/VectorState.h"

#include <QNetworkAccessManager>

namespace kestrova {

QNetworkAccessManager* makeNetworkManager(QObject* parent) {
    auto* manager = new QNetworkAccessManager(parent);
    VectorState::clearUpperHalves();
    return manager;
}

} // namespace kestrova
