#include "platform/NotificationCenter.h"

#include <algorithm>

namespace kestrova {

NotificationCenter& NotificationCenter::shared() {
    // Never destroyed. Observations are often owned by other long-lived
    // objects (the shared geometry cache, windows torn down at exit); one
    // made before the centre was first used would be destroyed after it at
    // exit and remove its observation from a centre that no longer exists.
    static NotificationCenter* const center = new NotificationCenter;
    return *center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, const void* object,
                                                          Handler handler) {
    Token t = next_++;
    observers_.push_back({t, name, object, std::move(handler)});
    return t;
}

void NotificationCenter::removeObserver(Token token) {
    std::erase_if(observers_, [token](const Observer& o) { return o.token == token; });
}

void NotificationCenter::post(const QString& name, const void* object, const QVariant& value) {
    Notification n{name, object, value};
    // Take the matching tokens first: handlers may add or remove observers.
    std::vector<Token> matching;
    for (const Observer& o : observers_)
        if (o.name == name && (o.object == nullptr || o.object == object))
            matching.push_back(o.token);
    for (Token t : matching) {
        auto it = std::find_if(observers_.begin(), observers_.end(),
                               [t](const Observer& o) { return o.token == t; });
        if (it == observers_.end()) continue; // removed by an earlier handler
        Handler h = it->handler;              // the handler may remove itself
        h(n);
    }
}

ObserverToken::ObserverToken(const QString& name, const void* object,
                             NotificationCenter::Handler handler, NotificationCenter& center)
    : center_(&center), token_(center.addObserver(name, object, std::move(handler))) {}

ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : center_(other.center_), token_(other.token_) {
    other.center_ = nullptr;
    other.token_ = 0;
}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
        reset();
        center_ = other.center_;
        token_ = other.token_;
        other.center_ = nullptr;
        other.token_ = 0;
    }
    return *this;
}

ObserverToken::~ObserverToken() {
    reset();
}

void ObserverToken::reset() {
    if (center_) center_->removeObserver(token_);
    center_ = nullptr;
    token_ = 0;
}

} // namespace kestrova
